// The status menu as a tray host reads it over D-Bus: `tovrin` under the test session's X
// server and bus, with a fake tray host, a small model in place of the downloaded one, and
// HOME in a test folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/X11Windows.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Labels = std::vector<std::string>;

// Polls `read` until it gives `expected` or time runs out; returns the last value.
std::string waitForText(const std::function<std::string()>& read, const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string value = read();
    while (!done(value) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        value = read();
    }
    return value;
}

class MenuBarTray : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        const auto bytes = whisper::writeModelFile(whisper::test::tinyModel());
        InstalledModel::installBytes(bytes, *ModelRegistry::find("whisper-base.en"),
                                     folder / "home" / ".local" / "share");
    }
};

TEST_F(MenuBarTray, theMenuReadOverDBusListsItsRowsAndRunsThem) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();

    EXPECT_EQ(waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                          [](const std::string& text) { return text == "Tovrin"; }),
              "Tovrin");

    const Labels beforeOpening = FakeStatusNotifierWatcher::menuLabels(tray);
    ASSERT_FALSE(beforeOpening.empty()) << "a host that reads the menu before opening it finds its rows";
    EXPECT_EQ(beforeOpening.front(), "Record Screen");

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    Labels labels = FakeStatusNotifierWatcher::menuLabels(tray);
    ASSERT_EQ(labels.size(), 11u) << ::testing::PrintToString(labels);
    EXPECT_EQ(labels[4].rfind("Audio — ", 0), 0u) << labels[4] << ": the microphone and computer audio";
    labels[4] = "Audio";
    EXPECT_EQ(labels, (Labels{"Record Screen", "Record App or Window…", "Record Audio",
                              "Dictate — Hold right Ctrl, or press twice", "Audio", "Open Tovrin", "Settings…", "Team…",
                              "Send Feedback…", "Tovrin dev", "Quit Tovrin"}));

    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…"));
    EXPECT_TRUE(waitForWindowTitled("Settings")) << ::testing::PrintToString(mappedWindowTitles());

    if (std::getenv("TOVRIN_TEST_PULSE")) {
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Record Screen"));
        ASSERT_TRUE(daemon.waitForError("recording: started ")) << daemon.error();
        const std::string recording = waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                                                  [](const std::string& text) { return text != "Tovrin"; });
        EXPECT_EQ(recording.rfind("Tovrin, Recording 0:0", 0), 0u) << recording;
        std::this_thread::sleep_for(1500ms); // a recording with something in it

        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        const Labels during = FakeStatusNotifierWatcher::menuLabels(tray);
        ASSERT_FALSE(during.empty());
        EXPECT_EQ(during.front().rfind("Stop Recording — Full screen · ", 0), 0u) << during.front();
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Stop Recording"));
        EXPECT_TRUE(daemon.waitForError("recording: saved ")) << daemon.error();
        const std::string after = waitForText([&] { return FakeStatusNotifierWatcher::toolTip(tray); },
                                              [](const std::string& text) { return text.find("Recording") == std::string::npos; });
        EXPECT_EQ(after.find("Recording"), std::string::npos) << after;
    }

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Quit Tovrin"));
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(MenuBarTray, recordAppOrWindowOpensThePickerAndRecordsTheChosenWindow) {
    if (const auto missing = DictationDesktop::missing(true)) GTEST_SKIP() << *missing;
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the sound server of scripts/test-env";
    DictationDesktop::ensureApplication();
    DictationDesktop::TestWindow window;
    ASSERT_TRUE(window.waitUntilReady()) << "the window to record did not come up";

    FakeStatusNotifierWatcher watcher;
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s));
    const std::string tray = watcher.items().front();

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Record App or Window…"));
    // The picker lists the displays, then the windows: the test window is the first window,
    // one row down from the display that starts selected.
    const auto end = std::chrono::steady_clock::now() + 15s;
    AtspiAccessible* row = nullptr;
    while (!row && std::chrono::steady_clock::now() < end) {
        row = findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Dictation test window");
        if (!row) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(row) << "the picker did not list the test window\n" << daemon.error();
    g_object_unref(row);
    DictationDesktop::Keyboard keyboard;
    keyboard.tap(0xff54); // Down
    bool pressed = false;
    while (!pressed && std::chrono::steady_clock::now() < end) {
        pressed = pressButton("Record Window");
        if (!pressed) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(pressed) << "no picker with a Record Window button showed\n" << daemon.error();
    ASSERT_TRUE(daemon.waitForError("recording: started ")) << daemon.error();
    const std::string log = daemon.error();
    const auto starting = log.find("recording: starting ");
    ASSERT_NE(starting, std::string::npos);
    const std::string line = log.substr(starting, log.find('\n', starting) - starting);
    EXPECT_EQ(line.rfind("recording: starting DictationTestWindow ·", 0), 0u) << line;

    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Stop Recording"));
    EXPECT_TRUE(daemon.waitForError("recording: saved ")) << daemon.error();
    daemon.signal(SIGINT);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
