// The application as the desktop starts it: a copy of the program in an installed tree, started
// with "--desktop-launch" (the application menu's entry, `gio open` of a link), with no tray
// host on the test session's bus, the walkthrough already done.
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/PrivateDisplay.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    return DictationDesktop::waitFor(condition, limit);
}

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
};

class DesktopLaunch : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "needs xdotool (scripts/install-deps)";
        std::filesystem::create_directories(folder / "prefix/bin");
        std::filesystem::create_directories(folder / "prefix/share/tovrin");
        std::filesystem::copy_file(TOVRIN_EXECUTABLE, program());
        std::filesystem::create_directories(folder / "home/.config/tovrin");
        writeFileAtomically(folder / "home/.config/tovrin/settings.json",
                            R"({"onboarding": {"completed": true}, "recording": {"liveTranscription": "off"}})");
        display = std::getenv("DISPLAY");
    }

    void TearDown() override {
        if (application) {
            application->signal(SIGTERM);
            application->wait(20s);
        }
    }

    std::filesystem::path program() const { return folder / "prefix/bin/tovrin"; }

    // The application writes its messages to its log files, not to the terminal.
    std::string log() const {
        return readFile(folder / "home/.local/state/tovrin/logs/tovrin.err.log").value_or("");
    }
    bool waitForLog(const std::string& text, std::chrono::milliseconds limit = 20s) const {
        return eventually([&] { return log().find(text) != std::string::npos; }, limit);
    }

    void launch() {
        application = std::make_unique<BackgroundProcess>(program(), std::vector<std::string>{"--desktop-launch"},
                                                          environment, folder.path());
        ASSERT_TRUE(waitForLog("· ^C to quit")) << log();
    }

    // The application's windows on show whose names match `name`, by id.
    std::vector<unsigned long> windowsNamed(const std::string& name) const {
        const auto found = ChildProcess::run("/usr/bin/xdotool",
                                             {"search", "--all", "--onlyvisible", "--pid",
                                              std::to_string(application->pid()), "--name", name},
                                             environment, 5s);
        std::vector<unsigned long> windows;
        std::istringstream lines(found.output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) windows.push_back(std::stoul(line));
        return windows;
    }

    unsigned long recordingsWindow() const {
        unsigned long window = 0;
        eventually([&] {
            const auto found = windowsNamed("^Recordings$");
            window = found.empty() ? 0 : found.front();
            return window != 0;
        });
        return window;
    }

    Frame frameOf(unsigned long window) const {
        const auto shell = ChildProcess::run("/usr/bin/xdotool", {"getwindowgeometry", "--shell", std::to_string(window)},
                                             environment, 5s);
        Frame frame;
        std::istringstream lines(shell.output);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const int value = std::stoi(line.substr(equals + 1));
            const std::string key = line.substr(0, equals);
            if (key == "X") frame.x = value;
            if (key == "Y") frame.y = value;
            if (key == "WIDTH") frame.width = value;
            if (key == "HEIGHT") frame.height = value;
        }
        return frame;
    }

    std::string display;
    std::unique_ptr<BackgroundProcess> application;
};

TEST_F(DesktopLaunch, opensTheRecordingsWindowAndASecondLaunchBringsItBack) {
    // Under a window manager, which closes the window as a desktop does.
    ScopedOpenbox openbox(folder.path());
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    launch();
    const auto window = recordingsWindow();
    ASSERT_NE(window, 0u) << "a launch from the desktop shows nothing\n" << log();
    // The window carries the program's icon for the task switcher and the window list.
    const auto icon = ChildProcess::run("/usr/bin/xprop", {"-id", std::to_string(window), "_NET_WM_ICON"}, environment, 10s);
    EXPECT_NE(icon.output.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << icon.output.substr(0, 200);

    // A second launch while the window shows: no second window, and the second process ends.
    const auto again = ChildProcess::run(program(), {"--desktop-launch"}, environment, 20s);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(waitForLog("another Tovrin is running; exiting")) << log();
    // Handled by the running program before the window closes, or it would bring it back.
    EXPECT_TRUE(waitForLog("launch: re-opened with 1 window(s) showing")) << log();
    EXPECT_EQ(windowsNamed("^Recordings$").size(), 1u);

    // Closed, the window comes back with the next launch.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    closeByWindowManager(connection, static_cast<xcb_window_t>(window));
    xcb_disconnect(connection);
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Recordings$").empty(); })) << "the window did not close";
    const auto third = ChildProcess::run(program(), {"--desktop-launch"}, environment, 20s);
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_NE(recordingsWindow(), 0u) << "a second launch left the program out of sight\n" << log();
}

TEST_F(DesktopLaunch, aLaunchAtLoginOrForALinkOpensNoWindow) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--desktop-launch", "--login"},
          std::vector<std::string>{"--desktop-launch", "tovrin://record/snapshot"}}) {
        SCOPED_TRACE(arguments.back());
        std::filesystem::remove(folder / "home/.local/state/tovrin/logs/tovrin.err.log");
        application = std::make_unique<BackgroundProcess>(program(), arguments, environment, folder.path());
        ASSERT_TRUE(waitForLog("· ^C to quit")) << log();
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(windowsNamed("^Recordings$").empty());
        application->signal(SIGTERM);
        EXPECT_EQ(application->wait(20s), 0);
        application.reset();
    }
}

// The recordings window carries the program's menus; their Quit ends the program.
TEST_F(DesktopLaunch, theRecordingsWindowHasTheProgramsMenus) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to reach the menus through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    launch();
    ASSERT_NE(recordingsWindow(), 0u) << log();
    // The bar's menus are menu items whose children are their items.
    for (const char* menu : {"Tovrin", "File", "Edit", "View", "Window", "Help"}) {
        AtspiAccessible* found = nullptr;
        eventually([&] { return (found = findOnDesktop(ATSPI_ROLE_MENU_ITEM, menu)) != nullptr; }, 10s);
        EXPECT_NE(found, nullptr) << menu << "\n" << describeDesktop();
        if (found) g_object_unref(found);
    }
    AtspiAccessible* quit = findOnDesktop(ATSPI_ROLE_MENU_ITEM, "Quit Tovrin");
    ASSERT_NE(quit, nullptr) << describeDesktop();
    EXPECT_TRUE(pressAccessible(quit));
    g_object_unref(quit);
    EXPECT_EQ(application->wait(20s), 0) << log();
    application.reset();
}

// After `install --cli` the desktop sends the program's links to the running application:
// through GLib's opener, and through xdg-open's generic mode (window managers without a
// desktop of their own: openbox, i3, sway), which runs the entry's command by its bare first
// word. The entry's icon is in the user's icon theme.
TEST_F(DesktopLaunch, aLinkOpenedByTheDesktopReachesTheRunningProgram) {
    if (!std::filesystem::exists("/usr/bin/gio")) GTEST_SKIP() << "needs gio (libglib2.0-bin)";
    if (!std::filesystem::exists("/usr/bin/xdg-open")) GTEST_SKIP() << "needs xdg-open (xdg-utils)";
    environment["TOVRIN_CLI_LINK_FOLDER"] = (folder / "bin").string();
    std::filesystem::create_directories(folder / "bin");
    for (const char* file : {"scalable/apps/tovrin.svg", "48x48/apps/tovrin.png"}) {
        const auto installed = folder / "prefix/share/icons/hicolor" / file;
        std::filesystem::create_directories(installed.parent_path());
        std::filesystem::copy_file(std::filesystem::path(TOVRIN_SOURCE_DIR) / "share/icons/hicolor" / file, installed);
    }
    const auto install = ChildProcess::run(program(), {"install", "--cli"}, environment, 60s);
    ASSERT_EQ(install.exitCode, 0) << install.error;
    EXPECT_TRUE(std::filesystem::exists(folder / "home/.local/share/icons/hicolor/scalable/apps/tovrin.svg"))
        << install.output;
    launch();
    const auto opened = ChildProcess::run("/usr/bin/gio", {"open", "tovrin://recordings"}, environment, 30s);
    EXPECT_EQ(opened.exitCode, 0) << opened.error;
    EXPECT_TRUE(waitForLog("recording: recordings from URL")) << log();

    auto generic = environment;
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        generic[desktop] = "";
    const auto before = log().size();
    const auto viaXdgOpen = ChildProcess::run("/usr/bin/xdg-open", {"tovrin://record/snapshot"}, generic, 30s);
    EXPECT_EQ(viaXdgOpen.exitCode, 0) << viaXdgOpen.error;
    EXPECT_TRUE(eventually([&] { return log().find("recording: indicatorSnapshot from URL", before) != std::string::npos; }))
        << log();

    // A link that names nothing is refused aloud where it was opened.
    const auto unknown = ChildProcess::run("/usr/bin/xdg-open", {"tovrin://record/bogus"}, generic, 30s);
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_NE(unknown.error.find("Tovrin has no link tovrin://record/bogus"), std::string::npos) << unknown.error;
}

// A link the desktop opens (the entry's command, as xdg-open and a browser run it) that the
// program refuses says why in an alert, which a screen reader names by its title: a link that
// names nothing and one to a recording that is not there alike.
TEST_F(DesktopLaunch, aRefusedLinkFromTheDesktopIsToldInANamedAlert) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to find the alert through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    launch();
    struct Case {
        const char* url;
        int exitCode;
        const char* reason;
    };
    const Case cases[] = {
        {"tovrin://record/bogus", 64, "The link names nothing that Tovrin opens."},
        {"tovrin:", 64, "The link names nothing that Tovrin opens."},
        {"tovrin://recordings/open?id=2020-01-01%2009.00.00", 0, "The library lists no such recording."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto opened = ChildProcess::run(program(), {"--desktop-launch", c.url}, environment, 30s);
        EXPECT_EQ(opened.exitCode, c.exitCode) << opened.error;
        AtspiAccessible* alert = nullptr;
        ASSERT_TRUE(eventually(
            [&] {
                for (const AtspiRole role : {ATSPI_ROLE_ALERT, ATSPI_ROLE_DIALOG})
                    if ((alert = findOnDesktop(role, "Tovrin can’t open this link"))) return true;
                return false;
            },
            20s))
            << describeDesktop() << log();
        AtspiAccessible* reason = findAccessibleWhere(alert, [&](AtspiAccessible* node) {
            gchar* name = atspi_accessible_get_name(node, nullptr);
            const bool holds = name && std::string(name).find(c.reason) != std::string::npos;
            g_free(name);
            return holds;
        });
        EXPECT_NE(reason, nullptr) << c.reason << "\n" << describeDesktop();
        if (reason) g_object_unref(reason);
        AtspiAccessible* ok = findAccessible(ATSPI_ROLE_PUSH_BUTTON, "OK", alert);
        g_object_unref(alert);
        ASSERT_NE(ok, nullptr) << describeDesktop();
        EXPECT_TRUE(pressAccessible(ok));
        g_object_unref(ok);
        EXPECT_TRUE(eventually([] {
            AtspiAccessible* left = findOnDesktop(ATSPI_ROLE_ALERT, "Tovrin can’t open this link");
            if (left) g_object_unref(left);
            return left == nullptr;
        }))
            << "the alert closes with OK";
    }
}

// On a small screen the window lies whole on it, also when its saved place is off the screen.
class DesktopLaunchOnASmallScreen : public DesktopLaunch, public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopLaunchOnASmallScreen, theRecordingsWindowFitsTheScreen) {
    const std::string screen = GetParam();
    const int width = std::stoi(screen.substr(0, screen.find('x')));
    const int height = std::stoi(screen.substr(screen.find('x') + 1));
    PrivateDisplay display(width, height, folder / "xvfb");
    if (const auto& missing = display.missing()) GTEST_SKIP() << *missing;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << display.error();
    const std::string small = display.name();
    environment["DISPLAY"] = small;

    struct Case {
        const char* name;
        std::string defaults;
    };
    const Case cases[] = {
        {"first opening", "{}"},
        {"a saved frame off the screen",
         R"({"TovrinRecordings": {"x": 3000, "y": 2000, "width": 1600, "height": 1000}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileAtomically(folder / "home/.config/tovrin/user-defaults.json", c.defaults);
        std::filesystem::remove(folder / "home/.local/state/tovrin/logs/tovrin.err.log");
        launch();
        const auto window = recordingsWindow();
        ASSERT_NE(window, 0u) << log();
        std::this_thread::sleep_for(500ms);
        const Frame frame = frameOf(window);
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_LE(frame.x + frame.width, width) << frame.x << " + " << frame.width;
        EXPECT_LE(frame.y + frame.height, height) << frame.y << " + " << frame.height;
        EXPECT_GT(frame.width * frame.height, 0);
        application->signal(SIGTERM);
        EXPECT_EQ(application->wait(20s), 0);
        application.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Laptops, DesktopLaunchOnASmallScreen, ::testing::Values("1366x768", "1280x720"));

} // namespace
} // namespace tovrin
