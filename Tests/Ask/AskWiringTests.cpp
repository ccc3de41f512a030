#include "OrvelCore/Ask/AskWiring.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Theme/LocalizedText.hpp"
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

// The reason Ask gives is the notes' own for the same engine, in the interface language; an
// engine that can run gives none.
TEST(AskWiring, anUnusableHostedEngineIsNamedAsTheNotesNameIt) {
    TemporaryFolder folder;
    SettingsStore settings(folder.path() / "settings.json");
    MemoryKeychain keychain;
    GateAccess access;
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
        const auto reason = AskWiring::unavailableReason(settings, access, *c.account);
        EXPECT_EQ(reason(), c.english);
        if (!c.spanish) continue;
        useInterfaceLanguage("es");
        EXPECT_EQ(reason(), c.spanish);
        useInterfaceLanguage("en");
    }
}

} // namespace
} // namespace tovrin
