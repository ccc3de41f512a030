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

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <atspi/atspi.h>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "EndToEnd/X11Windows.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace tovrin {
namespace {

// The first object on the desktop whose name is `name` and whose role is one of `roles` (a new
// reference), or null.
AtspiAccessible* findNamed(const std::string& name, const std::vector<AtspiRole>& roles) {
    return findOnDesktopWhere([&](AtspiAccessible* node) {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(node, &error);
        if (error) g_clear_error(&error);
        if (std::find(roles.begin(), roles.end(), role) == roles.end()) return false;
        gchar* label = atspi_accessible_get_name(node, nullptr);
        const bool match = label && name == label;
        g_free(label);
        return match;
    });
}

// Runs the first action of the control named `name` once it shows; false when it never does.
bool activate(const std::string& name, std::chrono::milliseconds limit = 15s) {
    atspi_init();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        AtspiAccessible* control = findNamed(name, {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_CHECK_BOX, ATSPI_ROLE_PAGE_TAB});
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

// Whether the accessible text `text` shows anywhere on the desktop within `limit`.
bool showsText(const std::string& text, std::chrono::milliseconds limit = 15s) {
    atspi_init();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        AtspiAccessible* found = findNamed(text, {ATSPI_ROLE_LABEL, ATSPI_ROLE_STATIC});
        if (found) {
            g_object_unref(found);
            return true;
        }
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

// The first accessible text on the desktop that starts with `prefix`, within `limit`; empty when
// none shows.
std::string textStarting(const std::string& prefix, std::chrono::milliseconds limit = 15s) {
    atspi_init();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::string found;
        AtspiAccessible* node = findOnDesktopWhere([&](AtspiAccessible* candidate) {
            gchar* label = atspi_accessible_get_name(candidate, nullptr);
            const bool match = label && std::string_view(label).starts_with(prefix);
            if (match) found = label;
            g_free(label);
            return match;
        });
        if (node) {
            g_object_unref(node);
            return found;
        }
        std::this_thread::sleep_for(200ms);
    }
    return {};
}

// A second X client that grabs key combinations on the root window, as another program's
// global shortcut does.
class OtherClient {
public:
    OtherClient()
        : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (m_display) XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }
    // False when another client holds it already.
    bool grab(KeySym key, unsigned modifiers) {
        s_refused = false;
        const auto previous = XSetErrorHandler(&OtherClient::onError);
        XGrabKey(m_display, XKeysymToKeycode(m_display, key), modifiers, DefaultRootWindow(m_display), True,
                 GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return !s_refused;
    }
    void ungrab(KeySym key, unsigned modifiers) {
        XUngrabKey(m_display, XKeysymToKeycode(m_display, key), modifiers, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

private:
    static int onError(Display*, XErrorEvent* error) {
        if (error->error_code == BadAccess) s_refused = true;
        return 0;
    }
    static inline bool s_refused = false;
    Display* m_display;
};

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

    fs::path settingsFile() const { return folder / "home" / ".config" / "tovrin" / "settings.json"; }

    // The daemon with its tray item, and the settings window opened from the tray.
    std::unique_ptr<BackgroundProcess> startWithSettingsOpen(FakeStatusNotifierWatcher& watcher,
                                                             const std::string& ready = "listening on ") {
        auto daemon = std::make_unique<BackgroundProcess>((prefix / "bin" / "tovrin").string(),
                                                          std::vector<std::string>{"--skip-doctor"}, environment,
                                                          folder.path());
        if (!daemon->waitForError(ready)) ADD_FAILURE() << daemon->error();
        if (!watcher.waitForItem(10s)) ADD_FAILURE() << "the tray item did not register";
        if (watcher.items().empty()) return daemon;
        const std::string tray = watcher.items().front();
        EXPECT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
        EXPECT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…"));
        EXPECT_TRUE(waitForWindowTitled("Settings")) << ::testing::PrintToString(mappedWindowTitles());
        return daemon;
    }

    fs::path prefix = folder / "prefix";
};

// Ctrl+Alt+Super as X11 modifier masks.
constexpr unsigned ctrlAltSuper = ControlMask | Mod1Mask | Mod4Mask;

TEST_F(SettingsWindowEndToEnd, aDictationCombinationAnotherClientHoldsIsShownTaken) {
    OtherClient other;
    ASSERT_TRUE(other.isOpen());
    ASSERT_TRUE(other.grab(XK_d, ctrlAltSuper)) << "the combination is free before the daemon starts";
    {
        SettingsStore store(settingsFile());
        Settings settings;
        settings.hotkey.combo = KeyCombo{.keyCode = 2, .control = true, .option = true, .command = true}; // D
        store.save(settings);
    }
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startWithSettingsOpen(watcher, "hotkey: ");
    EXPECT_TRUE(showsText("Another app has this shortcut; pick another")) << daemon->error();
    other.ungrab(XK_d, ctrlAltSuper);
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(SettingsWindowEndToEnd, recordAudioIsRecordedFromTheKeysAndGrabbed) {
    if (const auto missing = DictationDesktop::missing(false)) GTEST_SKIP() << *missing;
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startWithSettingsOpen(watcher);
    ASSERT_TRUE(activate("Record Audio")) << "no Record Audio shortcut on the General page\n" << describeDesktop();
    std::this_thread::sleep_for(300ms);
    DictationDesktop::Keyboard keyboard;
    for (const KeySym held : {XK_Control_L, XK_Alt_L, XK_Super_L}) keyboard.press(held);
    keyboard.tap(XK_a);
    for (const KeySym held : {XK_Super_L, XK_Alt_L, XK_Control_L}) keyboard.release(held);
    const KeyCombo expected{.keyCode = 0, .control = true, .option = true, .command = true}; // A
    EXPECT_TRUE(waitFor([&] { return SettingsStore(settingsFile()).current().shortcuts.recordAudio == expected; }))
        << daemon->error();
    // The running controller holds it now: a second client cannot have it.
    OtherClient other;
    ASSERT_TRUE(other.isOpen());
    EXPECT_TRUE(waitFor([&] {
        const bool free = other.grab(XK_a, ctrlAltSuper);
        if (free) other.ungrab(XK_a, ctrlAltSuper);
        return !free;
    })) << daemon->error();
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// Whether an object named `name` with `role` and the description `description` shows on the
// desktop within `limit`.
bool showsDescribed(const std::string& name, AtspiRole role, const std::string& description,
                    std::chrono::milliseconds limit = 15s) {
    atspi_init();
    const auto matches = [&](AtspiAccessible* node) {
        GError* error = nullptr;
        const AtspiRole found = atspi_accessible_get_role(node, &error);
        if (error) g_clear_error(&error);
        if (found != role) return false;
        gchar* label = atspi_accessible_get_name(node, nullptr);
        gchar* said = label && name == label ? atspi_accessible_get_description(node, nullptr) : nullptr;
        const bool match = said && description == said;
        g_free(said);
        g_free(label);
        return match;
    };
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (AtspiAccessible* found = findOnDesktopWhere(matches)) {
            g_object_unref(found);
            return true;
        }
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

// A screen reader on the General page hears each shortcut by what it does, then its keys; the
// fixed Record App shortcut is there as a read-only text beside the two recorders.
TEST_F(SettingsWindowEndToEnd, theShortcutsAreNamedByTheirJobsWithTheKeysAsTheirValue) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startWithSettingsOpen(watcher);
    const struct {
        const char* name;
        AtspiRole role;
        const char* keys;
    } shortcuts[] = {
        {"Record Screen", ATSPI_ROLE_PUSH_BUTTON, "Ctrl+Alt+Super+R"},
        {"Record App or Window\u2026", ATSPI_ROLE_TEXT, "Ctrl+Alt+Super+W"},
        {"Record Audio", ATSPI_ROLE_PUSH_BUTTON, "Off"},
    };
    for (const auto& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.name);
        EXPECT_TRUE(showsDescribed(shortcut.name, shortcut.role, shortcut.keys)) << describeDesktop();
        AtspiAccessible* byKeys = findNamed(shortcut.keys, {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_LABEL, ATSPI_ROLE_TEXT});
        EXPECT_FALSE(byKeys) << "a control is named by its keys alone";
        if (byKeys) g_object_unref(byKeys);
    }
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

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

TEST_F(SettingsWindowEndToEnd, resetWritesTheDefaultsAndLeavesNoServerSecretInTheKeyring) {
    if (!std::getenv("TOVRIN_TEST_KEYRING")) GTEST_SKIP() << "needs the Secret Service keyring of scripts/test-env";
    SecretServiceKeychain keychain;
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    server.url = "https://tracker.example.com/mcp";
    server.headerNames = {"Authorization"};
    server.createTool = "create_issue";
    MCPSecrets::save(keychain, "Bearer e2e-" + std::to_string(::getpid()), server.id, "Authorization");
    ASSERT_TRUE(MCPSecrets::read(keychain, server.id, "Authorization").has_value());
    {
        SettingsStore store(settingsFile());
        Settings settings;
        settings.integrations.mcpServers = {server};
        settings.recording.summary = "codex";
        store.save(settings);
    }
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startWithSettingsOpen(watcher);
    ASSERT_TRUE(activate("Reset\u2026")) << describeDesktop();
    ASSERT_TRUE(activate("Reset")) << "no confirmation with a Reset button\n" << describeDesktop();
    EXPECT_TRUE(waitFor([&] { return SettingsStore(settingsFile()).current().integrations.mcpServers.empty(); }))
        << daemon->error();
    const Settings after = SettingsStore(settingsFile()).current();
    EXPECT_EQ(after.recording.summary, Settings{}.recording.summary);
    // The items go once the defaults are written.
    EXPECT_TRUE(waitFor([&] { return !MCPSecrets::read(keychain, server.id, "Authorization").has_value(); }))
        << "no server item stays";
    MCPSecrets::removeAll(keychain, server); // whatever the outcome
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// An English-only model hides the Language rows; the row in their place says what it leaves out.
TEST_F(SettingsWindowEndToEnd, theDictationPageSaysWhatAnEnglishOnlyModelLeavesOut) {
    {
        SettingsStore store(settingsFile());
        Settings settings;
        settings.language.spoken = std::vector<std::string>{"en", "es"};
        store.save(settings);
    }
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startWithSettingsOpen(watcher);
    ASSERT_TRUE(activate("Dictation")) << describeDesktop();
    EXPECT_TRUE(showsText("This model transcribes English only, not Spanish. Choose a multilingual model above."))
        << describeDesktop();
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// A model the hub cannot give shows on the Dictation page with its name, the reason and Try
// Again, which tries at once.
TEST_F(SettingsWindowEndToEnd, aModelThatCannotBeDownloadedShowsWhyAndTriesAgain) {
    fs::remove_all(folder / "home" / ".local" / "share" / "tovrin" / "models");
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = startWithSettingsOpen(watcher, "warmup failed: ");
    ASSERT_TRUE(activate("Dictation")) << describeDesktop();
    const std::string shown = textStarting("Couldn’t load Base (English): ");
    EXPECT_NE(shown.find("the model hub"), std::string::npos) << shown << "\n" << describeDesktop();
    ASSERT_TRUE(activate("Load Base (English) Again")) << describeDesktop();
    EXPECT_TRUE(daemon->waitForError("warmup: retrying now")) << daemon->error();
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// The windows a user looks at first say why dictation cannot start yet, and try the download
// again on request: the first-run window of a new user, the recordings window afterwards.
TEST_F(SettingsWindowEndToEnd, theFirstRunWindowShowsWhyTheModelCannotBeDownloadedAndTriesAgain) {
    fs::remove_all(folder / "home" / ".local" / "share" / "tovrin" / "models");
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("warmup failed: ")) << daemon.error();
    ASSERT_TRUE(waitForWindowTitled("Welcome to Tovrin")) << ::testing::PrintToString(mappedWindowTitles());
    const std::string shown = textStarting("Couldn’t load Base (English): ");
    EXPECT_NE(shown.find("the model hub"), std::string::npos) << shown << "\n" << describeDesktop();
    ASSERT_TRUE(activate("Load Base (English) Again")) << describeDesktop();
    EXPECT_TRUE(daemon.waitForError("warmup: retrying now")) << daemon.error();
    daemon.signal(SIGINT);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(SettingsWindowEndToEnd, theRecordingsWindowShowsWhyTheModelCannotBeDownloadedAndTriesAgain) {
    fs::remove_all(folder / "home" / ".local" / "share" / "tovrin" / "models");
    SettingsStore(settingsFile()).save(Settings::decode(R"({"onboarding": {"completed": true}})"));
    environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("warmup failed: ")) << daemon.error();
    const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
    ASSERT_EQ(sent.exitCode, 0) << sent.error;
    ASSERT_TRUE(waitForWindowTitled("Recordings")) << ::testing::PrintToString(mappedWindowTitles());
    const std::string shown = textStarting("Couldn’t load Base (English): ");
    EXPECT_NE(shown.find("the model hub"), std::string::npos) << shown << "\n" << describeDesktop();
    ASSERT_TRUE(activate("Load Base (English) Again")) << describeDesktop();
    EXPECT_TRUE(daemon.waitForError("warmup: retrying now")) << daemon.error();
    daemon.signal(SIGINT);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// A typo in settings.json: the start keeps the file aside and says so, and so do the settings.
TEST_F(SettingsWindowEndToEnd, aSettingsFileWithAMistakeIsKeptAsideAndTheUserIsTold) {
    fs::create_directories(settingsFile().parent_path());
    const std::string typo = R"({"onboarding": {"completed": true}, "team": {"workspaceName": "Acme",}})";
    std::ofstream(settingsFile()) << typo;
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    auto daemon = std::make_unique<BackgroundProcess>((prefix / "bin" / "tovrin").string(),
                                                      std::vector<std::string>{"--skip-doctor"}, environment,
                                                      folder.path());
    ASSERT_TRUE(daemon->waitForError("; set aside as ")) << daemon->error();
    const fs::path kept = settingsFile().parent_path() / "settings.unreadable.json";
    std::ifstream copy(kept);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copy)), {}), typo);
    // The start's alert says where the file is and what was reset.
    const std::string told = textStarting("settings.json has a mistake, so Tovrin started with its default settings.");
    EXPECT_NE(told.find("kept as ~/.config/tovrin/settings.unreadable.json"), std::string::npos) << told;
    EXPECT_NE(told.find("Back to their defaults: the first-run steps, team storage."), std::string::npos) << told;
    ASSERT_TRUE(activate("OK")) << describeDesktop();
    // The General page of the settings says it too.
    ASSERT_TRUE(watcher.waitForItem(10s));
    const std::string tray = watcher.items().front();
    ASSERT_TRUE(FakeStatusNotifierWatcher::aboutToShow(tray));
    ASSERT_TRUE(FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…"));
    ASSERT_TRUE(waitForWindowTitled("Settings")) << ::testing::PrintToString(mappedWindowTitles());
    EXPECT_TRUE(showsText("Tovrin couldn’t read its settings file")) << describeDesktop();
    daemon->signal(SIGINT);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

} // namespace
} // namespace tovrin
