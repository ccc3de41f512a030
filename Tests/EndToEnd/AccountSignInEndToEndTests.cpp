// Signing in from the first-run window as a user does: the tray application built against a
// local hosted service, a provider button clicked on the X server, and the browser a script
// that asks the service's start page where to go and hands the callback link to a second
// `tovrin` launch, which forwards it to the running application.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ScriptedAIService.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 20s) {
    for (auto waited = 0ms; waited < limit; waited += 100ms) {
        if (condition()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

class AccountSignInEndToEndTest : public TrayDaemonTest {
protected:
    // Only the installed application asks for a sign-in, so the tests start a copy of the
    // executable in an installed tree ("<prefix>/bin/tovrin" beside "<prefix>/share/tovrin/")
    // the way the desktop starts it, with "--desktop-launch".
    static void SetUpTestSuite() {
        tree = new TemporaryFolder;
        std::filesystem::create_directories(*tree / "prefix/bin");
        std::filesystem::create_directories(*tree / "prefix/share/tovrin");
        std::filesystem::copy_file(TOVRIN_EXECUTABLE, program());
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    static std::filesystem::path program() { return *tree / "prefix/bin/tovrin"; }

    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_KEYRING"))
            GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
        for (const char* tool : {"/usr/bin/xdotool", "/usr/bin/curl"})
            if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
        std::filesystem::create_directories(folder / "service");
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "browser");
        service = std::make_unique<ScriptedAIService>(folder / "service");
        writeBrowser();
        environment["TOVRIN_SERVICE_URL"] = service->baseURL();
        environment["TOVRIN_TEST_CA"] = service->authorityFile().string();
        environment["PATH"] = (folder / "bin").string() + ":" + std::getenv("PATH");
        forgetSession();
    }

    void TearDown() override {
        if (service) forgetSession();
    }

    // The desktop's browser as xdg-open starts it: it notes what it was given, loads the start
    // page without following its redirect, and opens the link the page sends it to, which the
    // desktop hands to `tovrin`. With the file "tamper" present it first opens the link with
    // another state, then waits for the file "go" before opening the real one.
    void writeBrowser() {
        const auto notes = folder / "browser";
        const std::string tovrin = "'" + program().string() + "'";
        const auto script = folder / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "notes='" << notes.string() << "'\n"
                              << "printf '%s\\n' \"$#\" \"$1\" >> \"$notes/opened\"\n"
                                 "location=$(curl -s --cacert \"$TOVRIN_TEST_CA\" -o /dev/null -D - \"$1\" "
                                 "| sed -n 's/^[Ll]ocation: *//p' | tr -d '\\r')\n"
                                 "printf '%s\\n' \"$location\" >> \"$notes/redirects\"\n"
                                 "[ -n \"$location\" ] || exit 0\n"
                                 "(\n"
                                 "  if [ -e \"$notes/tamper\" ]; then\n"
                              << "    " << tovrin
                              << " \"$(printf '%s' \"$location\" | sed 's/state=[^&]*/state=wrong/')\" "
                                 ">> \"$notes/launches\" 2>&1\n"
                                 "    for _ in $(seq 600); do [ -e \"$notes/go\" ] && break; sleep 0.1; done\n"
                                 "  fi\n"
                              << "  " << tovrin << " \"$location\" >> \"$notes/launches\" 2>&1\n"
                              << "  echo \"exit $?\" >> \"$notes/launches\"\n"
                                 ") &\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    void forgetSession() {
        try {
            keychain.removeAll(Keychain::serviceName(AccountStore::keychainArea));
        } catch (const KeychainError&) {
        }
    }

    bool hasSession() {
        return keychain.contains(Keychain::serviceName(AccountStore::keychainArea), AccountStore::sessionAccount);
    }
    // The token and its context: the application saves them one after the other, and the test
    // reads the keyring from outside, so it may look in between.
    bool hasSavedSession() {
        return hasSession() && keychain.contains(Keychain::serviceName(AccountStore::keychainArea), AccountStore::contextAccount);
    }

    // The application writes its messages to its log files, not to the terminal.
    std::string log() const { return contents(folder / "home/.local/state/tovrin/logs/tovrin.err.log"); }
    bool waitForLog(const std::string& text) const {
        return eventually([&] { return log().find(text) != std::string::npos; });
    }

    std::unique_ptr<BackgroundProcess> startDaemon() {
        auto daemon = std::make_unique<BackgroundProcess>(program(), std::vector<std::string>{"--desktop-launch"},
                                                          environment, folder.path());
        application = daemon->pid();
        EXPECT_TRUE(waitForLog("· ^C to quit")) << log();
        return daemon;
    }

    // The application's windows on show whose names match `name`, by id. The display is shared
    // with everything else the test session runs at the same time (other tests' programs, the
    // notification daemon's pop-ups), so only windows of the application's own process count.
    std::set<std::string> windowsNamed(const std::string& name) {
        const auto found = ChildProcess::run(
            "/usr/bin/xdotool",
            {"search", "--all", "--onlyvisible", "--pid", std::to_string(application), "--name", name}, environment,
            5s);
        std::set<std::string> windows;
        std::istringstream lines(found.output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) windows.insert(line);
        return windows;
    }

    std::string visibleWindowNamed(const std::string& name) {
        std::string window;
        eventually([&] {
            const auto found = windowsNamed(name);
            window = found.empty() ? "" : *found.begin();
            return !window.empty();
        }, 10s);
        return window;
    }

    std::string welcomeWindow() { return visibleWindowNamed("Welcome to Tovrin"); }

    void click(const std::string& window, int x, int y) {
        const auto result = ChildProcess::run(
            "/usr/bin/xdotool", {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"},
            environment, 5s);
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }

    // Clicks the provider button whose middle is at `y` across the 420-wide window until the
    // browser opens: the buttons take clicks only once the service's configuration is in.
    bool clickSignIn(const std::string& window, int y) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            click(window, 210, y);
            if (eventually([&] { return std::filesystem::exists(folder / "browser/opened"); }, 3s)) return true;
        }
        return false;
    }
    // "Get Started", at the bottom right of the setup step.
    void clickGetStarted(const std::string& window) { click(window, 329, 650); }

    bool onboardingCompleted() const {
        const auto text = readFile(folder / "home" / ".config" / "tovrin" / "settings.json");
        return text && Settings::decode(*text).onboarding.completed; // written atomically
    }

    bool configurationAsked() const {
        for (const auto& request : service->received())
            if (request.path == "/api/account/config") return true;
        return false;
    }

    std::size_t exchanges() const {
        std::size_t count = 0;
        for (const auto& request : service->received())
            count += request.method == "POST" && request.path == "/api/auth/exchange";
        return count;
    }

    std::size_t revocations() const {
        std::size_t count = 0;
        for (const auto& request : service->received())
            count += request.method == "POST" && request.path == "/api/account/logout" &&
                     request.headers.contains("authorization") &&
                     request.headers.at("authorization") == "Bearer tovrin_session_test_token";
        return count;
    }

    // Every window the application shows now.
    std::set<std::string> visibleWindows() { return windowsNamed(""); }

    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
        return count;
    }

    // The open question's push button named `name`: the sign-out question is an alert of its
    // own, so its "Sign Out" is not the page's button of the same name.
    static bool pressQuestionButton(const std::string& name) {
        for (const AtspiRole role : {ATSPI_ROLE_ALERT, ATSPI_ROLE_DIALOG}) {
            AtspiAccessible* question = findOnDesktop(role, "");
            if (!question) continue;
            AtspiAccessible* button = findAccessible(ATSPI_ROLE_PUSH_BUTTON, name, question);
            g_object_unref(question);
            if (!button) continue;
            const bool pressed = pressAccessible(button);
            g_object_unref(button);
            return pressed;
        }
        return false;
    }

    static TemporaryFolder* tree;
    pid_t application = 0; // the last application startDaemon started
    std::unique_ptr<ScriptedAIService> service;
    SecretServiceKeychain keychain;
};

TemporaryFolder* AccountSignInEndToEndTest::tree = nullptr;

// Each provider the service offers signs in from its button; the session lands in the
// keyring, the window moves on to its setup step, the tray menu stops offering "Sign In…",
// and the next start restores the session without asking again.
TEST_F(AccountSignInEndToEndTest, aProviderButtonSignsInThroughTheBrowserAndTheWindowMovesToSetup) {
    struct Case {
        std::string provider;
        int y; // the button's middle, in the order the sign-in step lists them
    };
    const std::vector<Case> cases{{"microsoft", 219}, {"google", 259}};
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    const auto menu = [&] {
        if (watcher.items().empty() || !FakeStatusNotifierWatcher::aboutToShow(watcher.items().back())) return std::string();
        std::string joined;
        for (const auto& label : FakeStatusNotifierWatcher::menuLabels(watcher.items().back()))
            joined += label + "\n";
        return joined;
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& each = cases[index];
        SCOPED_TRACE(each.provider);
        std::filesystem::remove_all(folder / "home");
        for (const char* note : {"opened", "redirects", "launches"})
            std::filesystem::remove(folder / "browser" / note);
        forgetSession();

        auto daemon = startDaemon();
        const std::string window = welcomeWindow();
        ASSERT_FALSE(window.empty()) << "no first-run window\n" << log();
        ASSERT_TRUE(eventually([&] { return menu().find("Sign In…") != std::string::npos; })) << menu();
        ASSERT_TRUE(eventually([&] { return configurationAsked(); })) << "the buttons wait for the configuration";
        ASSERT_TRUE(clickSignIn(window, each.y)) << "the button did not open the browser\n" << log();

        ASSERT_TRUE(eventually([&] { return hasSavedSession(); })) << log() << contents(folder / "browser/launches");
        const std::string area = Keychain::serviceName(AccountStore::keychainArea);
        EXPECT_EQ(keychain.read(area, AccountStore::sessionAccount), "tovrin_session_test_token");
        EXPECT_TRUE(keychain.contains(area, AccountStore::contextAccount));
        EXPECT_EQ(exchanges(), index + 1);

        std::istringstream opened(contents(folder / "browser/opened"));
        std::string count, start;
        std::getline(opened, count);
        std::getline(opened, start);
        EXPECT_EQ(count, "1") << "xdg-open takes the address as its one argument";
        EXPECT_TRUE(start.starts_with(service->baseURL() + "api/auth/start/" + each.provider + "?state=")) << start;
        EXPECT_NE(start.find("&code_challenge_method=S256"), std::string::npos) << start;
        EXPECT_TRUE(contents(folder / "browser/redirects").starts_with("tovrin-auth://callback?state="));
        EXPECT_TRUE(eventually([&] { return contents(folder / "browser/launches").find("exit 0") != std::string::npos; }))
            << contents(folder / "browser/launches");
        EXPECT_TRUE(eventually([&] {
            const std::string labels = menu();
            return labels.find("Quit Tovrin") != std::string::npos && labels.find("Sign In…") == std::string::npos;
        })) << menu();

        // Signed in, the window shows the setup step, whose "Get Started" finishes the walkthrough.
        ASSERT_TRUE(eventually([&] {
            clickGetStarted(window);
            return eventually([&] { return onboardingCompleted(); }, 1s);
        }, 10s)) << "the first-run window did not move on to its setup step\n" << log();
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << log();

        auto again = startDaemon();
        EXPECT_TRUE(eventually([&] {
            const std::string labels = menu();
            return labels.find("Quit Tovrin") != std::string::npos && labels.find("Sign In…") == std::string::npos;
        })) << "the saved session was not restored\n" << menu();
        again->signal(SIGTERM);
        EXPECT_EQ(again->wait(20s), 0) << log();
        EXPECT_EQ(log().find("account: "), std::string::npos) << "a clean sign-in logs no account trouble\n" << log();
    }
}

TEST_F(AccountSignInEndToEndTest, aCallbackWithAnotherStateChangesNothingAndTheAttemptStaysOpen) {
    std::ofstream(folder / "browser/tamper") << "";
    auto daemon = startDaemon();
    const std::string window = welcomeWindow();
    ASSERT_FALSE(window.empty()) << "no first-run window\n" << log();
    ASSERT_TRUE(eventually([&] { return configurationAsked(); })) << "the buttons wait for the configuration";
    ASSERT_TRUE(clickSignIn(window, 259)) << "Google's button did not open the browser\n" << log();

    ASSERT_TRUE(waitForLog("account: a sign-in callback that does not belong to the pending attempt was "
                                     "ignored"))
        << log();
    EXPECT_FALSE(hasSession());
    EXPECT_EQ(exchanges(), 0u) << "a refused callback's code is never exchanged";
    clickGetStarted(window); // where the setup step has its button; the sign-in step has none

    // The refused link did not end the attempt: the real one still completes it.
    std::ofstream(folder / "browser/go") << "";
    ASSERT_TRUE(eventually([&] { return hasSavedSession(); })) << log() << contents(folder / "browser/launches");
    EXPECT_EQ(exchanges(), 1u);
    EXPECT_FALSE(onboardingCompleted()) << "the window had left the sign-in step before the real callback";
    EXPECT_TRUE(eventually([&] {
        clickGetStarted(window);
        return eventually([&] { return onboardingCompleted(); }, 1s);
    }, 10s)) << "the first-run window did not move on to its setup step\n" << log();
    EXPECT_EQ(log().find("sign-in link ignored, no sign-in is waiting"), std::string::npos)
        << log();
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << log();
}

// Signing out while the screen is being recorded saves the recording once, without opening a
// window for it, revokes the session at the service and drops it from the keyring.
TEST_F(AccountSignInEndToEndTest, signingOutDuringARecordingSavesItOnceOpensNoWindowAndRevokesTheSession) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "no PulseAudio server to record from: run through scripts/test-env";
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to press the settings' buttons through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    // With "openOnStop" a recording the user stops opens its window: this stop must not.
    std::filesystem::create_directories(folder / "home/.config/tovrin");
    writeFileAtomically(folder / "home/.config/tovrin/settings.json",
                        R"({"recording": {"linksStartWithoutAsking": true, "liveTranscription": "off", )"
                        R"("openOnStop": true}})");

    auto daemon = startDaemon();
    const std::string welcome = welcomeWindow();
    ASSERT_FALSE(welcome.empty()) << "no first-run window\n" << log();
    ASSERT_TRUE(eventually([&] { return configurationAsked(); })) << "the buttons wait for the configuration";
    ASSERT_TRUE(clickSignIn(welcome, 259)) << "Google's button did not open the browser\n" << log();
    ASSERT_TRUE(eventually([&] { return hasSavedSession(); })) << log() << contents(folder / "browser/launches");
    ASSERT_TRUE(eventually([&] {
        clickGetStarted(welcome);
        return eventually([&] { return onboardingCompleted(); }, 1s);
    }, 10s)) << "the first-run window did not move on to its setup step\n" << log();

    ASSERT_TRUE(watcher.waitForItem(10s));
    const std::string tray = watcher.items().back();
    // As a tray host opens the menu: the application rebuilds its rows as it is about to show,
    // and a click on a row of a menu rebuilt since it was read reaches nothing, so it is tried again.
    std::string settings;
    ASSERT_TRUE(eventually([&] {
        FakeStatusNotifierWatcher::aboutToShow(tray);
        if (!FakeStatusNotifierWatcher::clickMenuEntry(tray, "Settings…")) return false;
        settings = visibleWindowNamed("^Settings$");
        return !settings.empty();
    }, 30s)) << "the tray's Settings… opened no window\n" << log();
    // The sidebar's tabs are toggles: the one shown is on.
    ASSERT_TRUE(eventually([&] {
        AtspiAccessible* tab = findOnDesktop(ATSPI_ROLE_PAGE_TAB, "Account");
        const bool pressed = tab && pressAccessible(tab);
        if (tab) g_object_unref(tab);
        return pressed;
    }, 10s)) << "no Account tab to press\n" << log();
    ASSERT_TRUE(eventually([&] {
        AtspiAccessible* signOut = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Sign Out");
        if (signOut) g_object_unref(signOut);
        return signOut != nullptr;
    }, 10s)) << "the Account page shows no Sign Out\n" << log();

    const auto started = ChildProcess::run(program(), {"tovrin://record/start"}, environment, 20s);
    EXPECT_EQ(started.exitCode, 0) << started.error;
    ASSERT_TRUE(waitForLog("recording: started ")) << log();
    std::this_thread::sleep_for(1500ms); // a recording with something in it
    const std::set<std::string> before = visibleWindows();

    // "Sign Out" asks first; the question's own "Sign Out" confirms.
    ASSERT_TRUE(pressButton("Sign Out")) << log();
    ASSERT_TRUE(eventually([&] { return pressQuestionButton("Sign Out"); }, 10s))
        << "Sign Out asked nothing first\n" << log();

    ASSERT_TRUE(waitForLog("recording: saved ")) << log();
    EXPECT_TRUE(eventually([&] { return revocations() == 1; })) << "the service never heard of the sign-out\n" << log();
    EXPECT_TRUE(eventually([&] { return !hasSession(); })) << "the keyring still holds the session";
    std::this_thread::sleep_for(2s); // room for a second save or a late window to show itself
    EXPECT_EQ(occurrences(log(), "recording: saved "), 1u) << log();
    EXPECT_EQ(RecordingLibrary{folder / "home/Videos/Tovrin"}.all().size(), 1u);
    EXPECT_EQ(revocations(), 1u);
    // Signed out, the application offers its sign-in again; the stopped recording opens no
    // window of its own, and the windows that were open are closed.
    const std::string signIn = welcomeWindow();
    EXPECT_FALSE(signIn.empty()) << "the sign-in window did not come back\n" << log();
    for (const std::string& window : visibleWindows())
        EXPECT_TRUE(window == signIn || before.contains(window))
            << "a window opened after signing out: "
            << ChildProcess::run("/usr/bin/xdotool", {"getwindowname", window}, environment, 5s).output << log();
    EXPECT_FALSE(visibleWindows().contains(settings)) << "signing out leaves no window of the account open";

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << log();
}

} // namespace
} // namespace tovrin

