// Each window of the program closes by the window manager's close (the title bar's ×, Alt+F4),
// also while it still settles after it first shows: the tray daemon under openbox, its windows
// opened from the tray's menu as a user opens them.
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "EndToEnd/X11Windows.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/BackgroundProcess.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

struct ProgramWindow {
    const char* title;
    const char* trayEntry; // none: the window shows at the start, for a user who is new
};

const ProgramWindow programWindows[] = {
    {"Recordings", "Open Tovrin"},
    {"Settings", "Settings…"},
    {"Team Storage", "Team…"},
    {"Welcome to Tovrin", nullptr},
};

void PrintTo(const ProgramWindow& window, std::ostream* out) {
    *out << window.title;
}

using CloseCase = std::tuple<ProgramWindow, std::chrono::seconds>; // the window, how long after it shows

class WindowManagerClose : public TrayDaemonTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowManagerClose, closesTheWindow) {
    const auto& [window, delay] = GetParam();
    ScopedOpenbox openbox(folder.path());
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    const bool firstRun = window.trayEntry == nullptr;
    std::filesystem::create_directories(folder / "home/.config/tovrin");
    writeFileAtomically(folder / "home/.config/tovrin/settings.json",
                        firstRun ? R"({"recording": {"liveTranscription": "off"}})"
                                 : R"({"onboarding": {"completed": true}, "recording": {"liveTranscription": "off"}})");

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    if (!firstRun) {
        ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
        const std::string tray = watcher.items().front();
        ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, window.trayEntry));
    }
    ASSERT_TRUE(waitForWindowTitled(window.title, true, 20s)) << ::testing::PrintToString(mappedWindowTitles());
    const unsigned long shown = mappedWindowTitled(window.title);
    ASSERT_NE(shown, 0u);
    std::this_thread::sleep_for(delay);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    closeByWindowManager(connection, static_cast<xcb_window_t>(shown));
    xcb_disconnect(connection);
    EXPECT_TRUE(waitForWindowTitled(window.title, false, 10s))
        << "the window did not close\n" << ::testing::PrintToString(mappedWindowTitles()) << "\n" << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

std::string caseName(const ::testing::TestParamInfo<CloseCase>& info) {
    std::string name;
    for (const char c : std::string(std::get<0>(info.param).title))
        if (c != ' ') name += c;
    return name + "After" + std::to_string(std::get<1>(info.param).count()) + "s";
}

INSTANTIATE_TEST_SUITE_P(ProgramWindows, WindowManagerClose,
                         ::testing::Combine(::testing::ValuesIn(programWindows), ::testing::Values(1s, 5s)), caseName);

} // namespace
} // namespace tovrin
