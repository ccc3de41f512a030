// The settings window of the running tray daemon, driven the way assistive technologies do:
// `tovrin` under the test session's X server, bus and accessibility bus, from an installed
// tree in a test folder, with HOME there too.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <filesystem>
#include <thread>

#include <atspi/atspi.h>

#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "EndToEnd/X11Windows.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace tovrin {
namespace {

// The first object under `node` whose name is `name` and whose role is one of `roles` (a new
// reference), or null.
AtspiAccessible* findNamed(const std::string& name, const std::vector<AtspiRole>& roles, AtspiAccessible* node,
                           int depth = 0) {
    if (depth > 14) return nullptr;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(node, &error);
    if (error) g_clear_error(&error);
    if (std::find(roles.begin(), roles.end(), role) != roles.end()) {
        gchar* label = atspi_accessible_get_name(node, &error);
        const bool match = label && name == label;
        g_free(label);
        if (error) g_clear_error(&error);
        if (match) return static_cast<AtspiAccessible*>(g_object_ref(node));
    }
    const int count = atspi_accessible_get_child_count(node, &error);
    if (error) g_clear_error(&error);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        if (error) g_clear_error(&error);
        if (!child) continue;
        AtspiAccessible* found = findNamed(name, roles, child, depth + 1);
        g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

// Runs the first action of the control named `name` once it shows; false when it never does.
bool activate(const std::string& name, std::chrono::milliseconds limit = 15s) {
    atspi_init();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        AtspiAccessible* control =
            findNamed(name, {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_CHECK_BOX}, desktop);
        g_object_unref(desktop);
        if (control) {
            GError* error = nullptr;
            AtspiAction* action = atspi_accessible_get_action_iface(control);
            const bool done = action && atspi_action_do_action(action, 0, &error);
            if (action) g_object_unref(action);
            if (error) g_clear_error(&error);
            g_object_unref(control);
            if (done) return true;
        }
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    return done();
}

class SettingsWindowEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI")) GTEST_SKIP() << "needs the accessibility bus of scripts/test-env";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        const auto bytes = whisper::writeModelFile(whisper::test::tinyModel());
        InstalledModel::installBytes(bytes, *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
        // Launch at login is offered only to an installed copy: "<prefix>/bin/tovrin" beside
        // "<prefix>/share/tovrin".
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share" / "tovrin");
        std::error_code linked;
        fs::create_hard_link(TOVRIN_EXECUTABLE, prefix / "bin" / "tovrin", linked);
        if (linked) fs::copy_file(TOVRIN_EXECUTABLE, prefix / "bin" / "tovrin");
    }

    fs::path autostartFile() const { return folder / "home" / ".config" / "autostart" / "tovrin.desktop"; }

    fs::path prefix = folder / "prefix";
};

TEST_F(SettingsWindowEndToEnd, theLoginSwitchWritesAndRemovesTheAutostartEntry) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    BackgroundProcess daemon((prefix / "bin" / "tovrin").string(), {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();
    ASSERT_FALSE(fs::exists(autostartFile()));

    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…"));
    ASSERT_TRUE(waitForWindowTitled("Settings")) << ::testing::PrintToString(mappedWindowTitles());

    ASSERT_TRUE(activate("Open at login")) << "no login switch on the General page\n" << daemon.error();
    ASSERT_TRUE(waitFor([&] { return fs::exists(autostartFile()); })) << daemon.error();
    std::ifstream entry(autostartFile());
    const std::string text((std::istreambuf_iterator<char>(entry)), {});
    EXPECT_NE(text.find("\nExec=tovrin "), std::string::npos) << text;
    EXPECT_NE(text.find("--login"), std::string::npos) << "a start at login says so\n" << text;

    ASSERT_TRUE(activate("Open at login")) << daemon.error();
    EXPECT_TRUE(waitFor([&] { return !fs::exists(autostartFile()); })) << "the second press removes it";

    daemon.signal(SIGINT);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
