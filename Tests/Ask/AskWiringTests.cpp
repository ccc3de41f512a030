#include "OrvelCore/Ask/AskWiring.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tovrin
