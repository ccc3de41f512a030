#include "OrvelCore/Ask/AskWiring.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

class GateAccess final : public AppAccess {
public:
    bool open = true;
    bool allowsCapture() const override { return open; }
    bool requestAccess() override { return open; }
    std::optional<std::string> userEmail() const override { return std::nullopt; }
    void install(std::function<void(std::function<void()>)>, std::function<void()>) override {}
};

// A readiness cache whose agents are found or signed in as a test says.
struct AgentStates {
    std::map<std::string, bool> installed;
    std::map<SummaryEngine, EngineStatus::Account> accounts;

    SummaryEngine::ReadinessCache::Probes probes() {
        SummaryEngine::ReadinessCache::Probes made;
        made.findExecutable = [this](const std::string& name, auto completion) {
            completion(installed[name] ? std::optional<std::filesystem::path>("/bin/" + name) : std::nullopt);
        };
        made.accountState = [this](const std::filesystem::path&, SummaryEngine engine, auto completion) {
            completion(accounts.contains(engine) ? accounts[engine] : EngineStatus::Account::signedIn);
        };
        return made;
    }
};

TEST(AskWiring, suggestionsAskTheHostedEngineOnlyThroughAnOpenGateWithASession) {
    TemporaryFolder folder;
    SettingsStore settings(folder.path() / "settings.json");
    MemoryKeychain keychain;
    GateAccess access;
    AccountStore signedOut({.keychain = &keychain, .serviceBase = "https://127.0.0.1:1/"});
    keychain.write("com.kelvane.tovrin.account-session", "session", "tok", "Tovrin account");
    AccountStore withSession({.keychain = &keychain, .serviceBase = "https://127.0.0.1:1/"});
    ASSERT_FALSE(signedOut.sessionToken());
    ASSERT_TRUE(withSession.sessionToken());

    struct Case {
        const char* summary;
        bool gateOpen;
        bool session;
        bool runs;
    };
    const Case cases[] = {
        {"auto", true, true, true},   {"auto", true, false, false}, {"auto", false, true, false},
        {"off", true, false, false},  {"claude", false, false, true}, {"codex", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.summary) + (c.gateOpen ? " open" : " closed") + (c.session ? " session" : ""));
        Settings changed = settings.current();
        changed.recording.summary = c.summary;
        settings.save(changed);
        access.open = c.gateOpen;
        EXPECT_EQ(AskWiring::canRun(settings, access, c.session ? withSession : signedOut)(), c.runs);
    }
}

// The reason Ask gives for the hosted engine is the notes' own, in the interface language; an
// engine that can run gives none.
TEST(AskWiring, anUnusableHostedEngineIsNamedAsTheNotesNameIt) {
    TemporaryFolder folder;
    SettingsStore settings(folder.path() / "settings.json");
    MemoryKeychain keychain;
    GateAccess access;
    ManualMainQueue queue;
    AgentStates agents;
    SummaryEngine::ReadinessCache readiness(queue, queue, agents.probes());
    AccountStore withoutService({.keychain = &keychain, .serviceBase = ""});
    AccountStore signedOut({.keychain = &keychain, .serviceBase = "https://127.0.0.1:1/"});
    struct Case {
        const char* summary;
        const AccountStore* account;
        std::optional<std::string> english;
        std::optional<std::string> spanish;
    };
    const Case cases[] = {
        {"auto", &withoutService,
         "Tovrin AI is not available in this build. Choose Claude Code or Codex for the summary in Settings › "
         "Recording.",
         "Tovrin AI no está disponible en esta versión. Elige Claude Code o Codex para el resumen en Ajustes › "
         "Grabación."},
        {"auto", &signedOut,
         "You are signed out of Tovrin AI. Sign in, or choose Claude Code or Codex for the summary in Settings › "
         "Recording.",
         std::nullopt},
        {"claude", &withoutService, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        Settings changed = settings.current();
        changed.recording.summary = c.summary;
        settings.save(changed);
        const auto reason = AskWiring::unavailableReason(settings, access, *c.account, readiness);
        EXPECT_EQ(reason(), c.english);
        if (!c.spanish) continue;
        useInterfaceLanguage("es");
        EXPECT_EQ(reason(), c.spanish);
        useInterfaceLanguage("en");
    }
}

// A command-line agent asked first that its check found signed out or missing is named with what
// fixes it; the one asked first decides, even when the other one was the one that failed.
TEST(AskWiring, anUnusableAgentIsNamedByItsLastCheck) {
    TemporaryFolder folder;
    SettingsStore settings(folder.path() / "settings.json");
    MemoryKeychain keychain;
    GateAccess access;
    AccountStore account({.keychain = &keychain, .serviceBase = ""});
    struct Case {
        const char* name;
        const char* summary;
        bool claudeInstalled;
        bool codexInstalled;
        EngineStatus::Account claudeAccount;
        std::optional<std::string> english;
        std::optional<std::string> spanish;
    };
    using Account = EngineStatus::Account;
    const Case cases[] = {
        {"claude signed out", "claude", true, true, Account::signedOut,
         "Claude Code is signed out. Sign in to it in Settings › Recording, then choose Try Again.",
         "Claude Code tiene la sesión cerrada. Inicia sesión en Ajustes › Grabación y después elige Reintentar."},
        {"codex missing", "codex", true, false, Account::signedIn,
         "Codex isn’t installed on this computer. Install it, or choose another engine in Settings › Recording, then "
         "choose Try Again.",
         "Codex no está instalado en este ordenador. Instálalo o elige otro motor en Ajustes › Grabación y después "
         "elige Reintentar."},
        {"claude ready, codex missing", "claude", true, false, Account::signedIn, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        AgentStates agents;
        agents.installed = {{"claude", c.claudeInstalled}, {"codex", c.codexInstalled}};
        agents.accounts[SummaryEngine::claude] = c.claudeAccount;
        SummaryEngine::ReadinessCache readiness(queue, queue, agents.probes());
        bool checked = false;
        readiness.checkReadiness({SummaryEngine::claude, SummaryEngine::codex}, [&] { checked = true; });
        queue.runUntil([&] { return checked; });
        Settings changed = settings.current();
        changed.recording.summary = c.summary;
        settings.save(changed);
        const auto reason = AskWiring::unavailableReason(settings, access, account, readiness);
        EXPECT_EQ(reason(), c.english);
        if (!c.spanish) continue;
        useInterfaceLanguage("es");
        EXPECT_EQ(reason(), c.spanish);
        useInterfaceLanguage("en");
    }
}

} // namespace
} // namespace tovrin
