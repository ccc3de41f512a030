// The floating recording pill as a user meets it: the tray application under the test
// session's X server (no window manager, no compositor), asked to record by a link, and the
// window it puts on the display as the X tools see it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <sstream>
#include <thread>

#include "DictationDesktop.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelUI/MenuBar/QtIndicatorSurfaces.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/X11PanelWindow.hpp"
#include "Support/TemporaryFolder.hpp"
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

// The X tools' answer about a window, or "" when they have none.
std::string xwininfo(const std::string& window, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-id", window});
    return ChildProcess::run("/usr/bin/xwininfo", arguments, {}, 10s).output;
}

int field(const std::string& info, const std::string& name) {
    const auto at = info.find(name);
    return at == std::string::npos ? -100000 : std::stoi(info.substr(at + name.size()));
}

std::string visibleWindow(const std::string& name) {
    std::string id;
    DictationDesktop::waitFor(
        [&] {
            const auto found =
                ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", name}, {}, 10s);
            id = found.output.substr(0, found.output.find('\n'));
            return !id.empty();
        },
        10s);
    return id;
}

// The rectangles of the window's input shape, read through xcb: none lets every click through.
std::optional<int> inputRectangles(const std::string& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(std::stoul(window));
    auto* reply = xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, id, XCB_SHAPE_SK_INPUT), nullptr);
    std::optional<int> count;
    if (reply) count = static_cast<int>(reply->rectangles_len);
    std::free(reply);
    xcb_disconnect(connection);
    return count;
}

void xdotool(const std::vector<std::string>& arguments) { ChildProcess::run("/usr/bin/xdotool", arguments, {}, 10s); }

// The dictation pill of the daemon's dictation indicator, fed as the dictation controller
// feeds it, on the real display: where it sits, whether it lets clicks through, and how it
// keeps beside a recording pill that the user drags.
TEST(DictationPillOnTheDisplay, itSitsAtTheTopCentreLetsClicksThroughAndFollowsADraggedRecordingPill) {
    if (const auto why = DictationDesktop::missing()) GTEST_SKIP() << *why;
    if (ChildProcess::run("/usr/bin/xdotool", {"--version"}, {}, 10s).exitCode != 0) GTEST_SKIP() << "needs xdotool";
    // An application of this test's own, gone before the process exits.
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::unique_ptr<QApplication> application;
    if (!qApp) application = std::make_unique<QApplication>(argc, argv);
    QtMainQueue queue;
    SystemClock clock;
    ThemeEnvironment theme(queue, clock);
    QtIndicatorSurfaces surfaces;
    TemporaryFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    const RecordingIndicator::Environment environment{queue, clock, defaults, surfaces.surfaces()};
    RecordingIndicator dictation(RecordingIndicator::Placement::dictation, false, environment);
    const auto settle = [] { DictationDesktop::waitFor([] { return false; }, 400ms); };

    // Alone, the pill takes the top centre of the pointer's screen and lets clicks through.
    xdotool({"mousemove", "100", "500"});
    dictation.dictationStarted();
    dictation.dictationTargeted(DictationTarget{"Text Editor", false, dictation.latest()});
    const std::string pill = visibleWindow("Tovrin dictation pill");
    ASSERT_FALSE(pill.empty());
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const std::string info = xwininfo(pill);
    EXPECT_EQ(field(info, "Absolute upper-left X:"), available.center().x() + 1 - 260) << info;
    EXPECT_EQ(field(info, "Absolute upper-left Y:"), available.top() + 12 - 14) << info;
    EXPECT_EQ(inputRectangles(pill), 0) << "clicks pass through the dictation pill";

    DictationResult pasted;
    pasted.outcome = DeliveryOutcome::pasted();
    pasted.generation = dictation.latest();
    dictation.dictationFinished(pasted);
    settle();
    EXPECT_FALSE(visibleWindow("Tovrin dictation pill").empty()) << "\"Pasted\" shows first";
    EXPECT_TRUE(DictationDesktop::waitFor(
        [] {
            return ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "Tovrin dictation pill"},
                                     {}, 10s)
                .output.empty();
        },
        5s))
        << "the pill goes after \"Pasted\"";

    // Beside a recording pill: 6 points below it, and along with it when it is dragged.
    RecordingIndicator recording(RecordingIndicator::Placement::recording, false, environment);
    recording.showRecording("Entire screen", true, false, false);
    const std::string recordingPill = visibleWindow("Tovrin recording pill");
    ASSERT_FALSE(recordingPill.empty());
    const std::string state = ChildProcess::run("/usr/bin/xprop", {"-id", recordingPill, "_NET_WM_STATE"}, {}, 10s).output;
    EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_STICKY"), std::string::npos) << state;
    dictation.dictationStarted();
    settle();
    const auto below = [&] {
        const std::string top = xwininfo(recordingPill);
        const std::string under = xwininfo(visibleWindow("Tovrin dictation pill"));
        return std::pair{field(under, "Absolute upper-left X:") - field(top, "Absolute upper-left X:"),
                         field(under, "Absolute upper-left Y:") - field(top, "Absolute upper-left Y:")};
    };
    EXPECT_EQ(below(), (std::pair{0, 44 + 6})) << "the bodies 6 points apart";

    // An XTest drag on the recording pill's surface, left of its texts.
    const std::string top = xwininfo(recordingPill);
    const int x = field(top, "Absolute upper-left X:") + 100 + 20;
    const int y = field(top, "Absolute upper-left Y:") + 36;
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 5; ++step) {
        xdotool({"mousemove", std::to_string(x - 20 * step), std::to_string(y + 40 * step)});
        QCoreApplication::processEvents();
    }
    xdotool({"mouseup", "1"});
    settle();
    const auto stored = defaults.value(RecordingIndicator::originKey);
    ASSERT_TRUE(stored) << "the drag stores the pill's place";
    const std::string moved = xwininfo(recordingPill);
    EXPECT_EQ(field(moved, "Absolute upper-left Y:"), field(top, "Absolute upper-left Y:") + 200) << moved;
    EXPECT_EQ(below(), (std::pair{0, 44 + 6})) << "the dictation pill moved along";
}

// The window's _NET_WM_WINDOW_OPACITY, read through xcb; none while it is not set.
std::optional<std::uint32_t> windowOpacity(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// With a compositing manager the pill is translucent and fades through the window's opacity,
// whose steps the compositor reads from _NET_WM_WINDOW_OPACITY.
TEST(RecordingPillWithACompositor, theFadeStepsReachTheWindowsOpacity) {
    if (const auto why = DictationDesktop::missing()) GTEST_SKIP() << *why;
    if (!std::filesystem::exists("/usr/bin/xcompmgr")) GTEST_SKIP() << "needs xcompmgr (scripts/install-deps)";
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::unique_ptr<QApplication> application;
    if (!qApp) application = std::make_unique<QApplication>(argc, argv);
    TemporaryFolder folder;
    BackgroundProcess compositor("/usr/bin/xcompmgr", {}, {}, folder.path());
    ASSERT_TRUE(DictationDesktop::waitFor([] { return X11PanelWindow::compositorRunning(); }, 10s))
        << "xcompmgr did not take the compositing selection";

    QtMainQueue queue;
    SystemClock clock;
    ThemeEnvironment theme(queue, clock);
    QtIndicatorSurfaces surfaces;
    UserDefaults defaults(folder / "defaults.json");
    RecordingIndicator recording(RecordingIndicator::Placement::recording, false,
                                 {queue, clock, defaults, surfaces.surfaces()});
    recording.showRecording("Entire screen", true, false, false);
    auto* panel = dynamic_cast<QWidget*>(recording.panel());
    ASSERT_NE(panel, nullptr);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const char opacityName[] = "_NET_WM_WINDOW_OPACITY";
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof(opacityName) - 1, opacityName), nullptr);
    ASSERT_NE(atom, nullptr);
    std::vector<std::uint32_t> seen;
    const auto until = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (const auto value = windowOpacity(connection, static_cast<xcb_window_t>(panel->winId()), atom->atom))
            if (seen.empty() || seen.back() != *value) seen.push_back(*value);
    }
    std::free(atom);
    xcb_disconnect(connection);
    const auto between = std::count_if(seen.begin(), seen.end(), [](std::uint32_t v) { return v > 0 && v < 0xFFFFFFFFu; });
    EXPECT_GE(between, 2) << "the fade's steps did not reach the window (" << seen.size() << " values)";
    EXPECT_TRUE(panel->mask().isEmpty()) << "a composited pill keeps its translucent corners";
    compositor.signal(SIGTERM);
}

} // namespace
} // namespace tovrin
