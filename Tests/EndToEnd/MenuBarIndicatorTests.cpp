// The floating recording pill as a user meets it: the tray application under the test
// session's X server (no window manager, no compositor), asked to record by a link, and the
// window it puts on the display as the X tools see it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sstream>
#include <thread>

#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/FileMode.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RecordingPillOnTheDisplay : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
        if (ChildProcess::run("/usr/bin/xdotool", {"--version"}, {}, 10s).exitCode != 0)
            GTEST_SKIP() << "needs xdotool";
        std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
        writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"linksStartWithoutAsking": true, "liveTranscription": "off"}})");
        environment["TOVRIN_DESIGN_HOOKS"] = "1";
    }

    // The window ids of visible windows named `name`, as xdotool finds them.
    std::vector<std::string> windowsNamed(const std::string& name) {
        const auto found =
            ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", name}, {}, 10s);
        std::vector<std::string> ids;
        std::istringstream lines(found.output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) ids.push_back(line);
        return ids;
    }

    std::string waitForWindow(const std::string& name) {
        for (int i = 0; i < 100; ++i) {
            if (const auto ids = windowsNamed(name); !ids.empty()) return ids.front();
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
};

TEST_F(RecordingPillOnTheDisplay, aRecordingShowsThePillAboveOnEveryDesktopAtTheTopCentre) {
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    EXPECT_TRUE(windowsNamed("Tovrin recording pill").empty()) << "no pill before a recording";

    const auto start = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, 20s);
    EXPECT_EQ(start.exitCode, 0) << start.error;
    ASSERT_TRUE(daemon.waitForError("recording: started ")) << daemon.error();
    const std::string window = waitForWindow("Tovrin recording pill");
    ASSERT_FALSE(window.empty()) << "the pill's window did not appear\n" << daemon.error();

    const auto state = ChildProcess::run("/usr/bin/xprop", {"-id", window, "_NET_WM_STATE"}, {}, 10s);
    for (const char* atom :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(state.output.find(atom), std::string::npos) << atom << " in " << state.output;

    const auto info = ChildProcess::run("/usr/bin/xwininfo", {"-id", window}, {}, 10s);
    EXPECT_NE(info.output.find("Map State: IsViewable"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Width: 520"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Height: 72"), std::string::npos) << info.output;

    // A picture of the top of the screen, to look at, beside the build.
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    std::this_thread::sleep_for(1s); // the fade and the first levels
    const QRect top(screen->geometry().center().x() - 300, 0, 600, 120);
    const QImage picture = screen->grabWindow(0, top.x(), top.y(), top.width(), top.height()).toImage();
    picture.save(QString(TOVRIN_BINARY_DIR) + "/recording-pill-on-display.png");
    // The pill's white surface lies in the middle of the screen's top.
    EXPECT_GT(qGray(picture.pixel(300, 36)), 200) << "no white pill at the top centre";

    // Pictures of the pill from a second process, with the design hooks on.
    const auto snapshot = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/snapshot"}, environment, 20s);
    EXPECT_EQ(snapshot.exitCode, 0) << snapshot.error;
    const auto caches = folder / "home" / ".cache" / "tovrin";
    for (int i = 0; i < 50 && !std::filesystem::exists(caches / "recording-indicator-dark.png"); ++i)
        std::this_thread::sleep_for(100ms);
    for (const char* file : {"recording-indicator-light.png", "recording-indicator-dark.png"}) {
        ASSERT_TRUE(std::filesystem::exists(caches / file)) << file << "\n" << daemon.error();
        EXPECT_EQ(modeOf(caches / file) & 0777, 0600u) << file;
    }

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(30s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
