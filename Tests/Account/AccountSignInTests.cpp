#include <gtest/gtest.h>

#include "AccountServiceFixture.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"

namespace tovrin {
namespace {

// Passes everything on to a memory keychain, except that saving the context fails.
class ContextRefusingKeychain final : public Keychain {
public:
    explicit ContextRefusingKeychain(Keychain& inner)
        : m_inner(inner) {}
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        return m_inner.read(service, account);
    }
    void write(std::string_view service, std::string_view account, std::string_view secret,
               std::string_view label) override {
        if (account == "context") throw KeychainError("the keyring refused the context");
        m_inner.write(service, account, secret, label);
    }
    void remove(std::string_view service, std::string_view account) override { m_inner.remove(service, account); }
    std::map<std::string, std::string> readAll(std::string_view service) override { return m_inner.readAll(service); }
    void removeAll(std::string_view service) override { m_inner.removeAll(service); }
    bool contains(std::string_view service, std::string_view account) override {
        return m_inner.contains(service, account);
    }

private:
    Keychain& m_inner;
};

class AccountSignIn : public AccountServiceTest {
protected:
    // A store that has fetched the service's configuration.
    std::unique_ptr<AccountStore> configuredStore() {
        auto store = makeStore();
        refresh(*store);
        return store;
    }

    // The query item `name` of the address the browser was sent to.
    std::string startItem(const std::string& name) const {
        const auto parts = URLComponents::parse(workspace.opened.back());
        const auto* item = parts ? parts->firstItem(name) : nullptr;
        return item && item->value ? *item->value : "";
    }

    void waitForEnd(AccountStore& store) {
        queue.runUntil([&] { return !store.signingIn(); });
    }
};

TEST_F(AccountSignIn, theBrowserFollowsTheStartPageAndTheCallbackSignsIn) {
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    ASSERT_EQ(workspace.opened.size(), 1u);
    const std::string start = workspace.opened.front();
    EXPECT_TRUE(start.starts_with(service.baseURL() + "api/auth/start/google?state=")) << start;
    EXPECT_EQ(startItem("code_challenge_method"), "S256");
    EXPECT_EQ(startItem("state").size(), 43u);
    EXPECT_EQ(store->signingIn(), AccountProvider::google);
    EXPECT_TRUE(store->isSignInPending());

    const std::string callback = service.follow(start);
    EXPECT_TRUE(callback.starts_with("tovrin-auth://callback?state=" + startItem("state") + "&code=")) << callback;
    store->handleCallback(callback);
    waitForEnd(*store);

    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->error(), std::nullopt);
    EXPECT_EQ(store->user()->name, "Mira Okafor");
    EXPECT_EQ(store->usage()->daily.limit, 60);
    EXPECT_EQ(savedItem("session"), "tovrin_session_test_token");
    EXPECT_EQ(keychain.label("com.kelvane.tovrin.account-session", "session"), "Tovrin account");
    EXPECT_FALSE(savedItem("context").empty());
    EXPECT_EQ(activations, 1);
    // The service checked the verifier against the challenge; the exchange went without a bearer.
    for (const auto& request : service.received()) {
        if (request.path == "/api/auth/exchange") {
            EXPECT_FALSE(request.headers.contains("authorization"));
        }
    }
}

TEST_F(AccountSignIn, startsOnlyOnceAndOnlyForAnOfferedProvider) {
    const auto unconfigured = makeStore();
    unconfigured->signIn(AccountProvider::google); // no configuration yet
    EXPECT_TRUE(workspace.opened.empty());

    const auto store = configuredStore();
    store->signIn(AccountProvider::apple); // the service does not offer it
    EXPECT_TRUE(workspace.opened.empty());
    store->signIn(AccountProvider::microsoft);
    store->signIn(AccountProvider::google);
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_NE(workspace.opened.front().find("/api/auth/start/microsoft?"), std::string::npos);
    EXPECT_EQ(store->signingIn(), AccountProvider::microsoft);
}

TEST_F(AccountSignIn, aBrowserThatDoesNotOpenEndsTheAttemptWithAnError) {
    workspace.opens = false;
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    EXPECT_EQ(store->signingIn(), std::nullopt);
    EXPECT_FALSE(store->isSignInPending());
    EXPECT_EQ(store->error(), "Sign-in could not be completed. Try again.");
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST_F(AccountSignIn, refusedCallbackShapesLeaveTheAttemptPending) {
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    const std::string state = startItem("state");
    const std::string good = "tovrin-auth://callback?state=" + state + "&code=c1";
    const std::string refused[] = {
        "tovrin-auth://callback/other?state=" + state + "&code=c1",
        "tovrin-auth://callback:80?state=" + state + "&code=c1",
        "tovrin-auth://user@callback?state=" + state + "&code=c1",
        "tovrin-auth://callback?state=" + state + "&code=c1#part",
        "tovrin-auth://callback?state=" + state + "&state=" + state + "&code=c1",
        "tovrin-auth://callback?state=wrong&code=c1",
        "tovrin-auth://callback?code=c1",
        "tovrin-auth://Callback?state=" + state + "&code=c1",
        "TOVRIN-AUTH://callback?state=" + state + "&code=c1",
        "https://callback?state=" + state + "&code=c1",
        "not a url",
    };
    for (const auto& address : refused) {
        SCOPED_TRACE(address);
        store->handleCallback(address);
        queue.runPending();
        EXPECT_TRUE(store->isSignInPending());
        EXPECT_EQ(store->signingIn(), AccountProvider::google);
    }
    EXPECT_EQ(requestsOf("/api/auth/exchange"), 0u);
    EXPECT_EQ(store->error(), std::nullopt);
    EXPECT_NO_THROW(AccountStore::validateCallback(good, state));
    EXPECT_NO_THROW(AccountStore::validateCallback("tovrin-auth://callback/?state=" + state + "&code=c1", state));
}

TEST_F(AccountSignIn, aCallbackOfTheAttemptWithABadCodeFailsTheAttempt) {
    const std::string state = "s";
    const std::string badCodes[] = {
        "tovrin-auth://callback?state=s",
        "tovrin-auth://callback?state=s&code=",
        "tovrin-auth://callback?state=s&code=a&code=b",
        "tovrin-auth://callback?state=s&code=" + std::string(2048, 'c'),
        "tovrin-auth://callback?state=s&code=a&error=access_denied",
    };
    for (const auto& address : badCodes) {
        SCOPED_TRACE(address.substr(0, 60));
        try {
            AccountStore::authorizationCode(address, state);
            ADD_FAILURE() << "accepted";
        } catch (const IncludedAIError& error) {
            EXPECT_EQ(error.code(), "invalid_callback");
            EXPECT_EQ(error.message(), "Sign-in could not be completed. Try again.");
        }
    }
    EXPECT_EQ(AccountStore::authorizationCode("tovrin-auth://callback?state=s&code=" + std::string(2047, 'c'), state),
              std::string(2047, 'c'));
    EXPECT_EQ(AccountStore::authorizationCode("tovrin-auth://callback?code=a%2Bb&state=s", state), "a+b");

    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    store->handleCallback("tovrin-auth://callback?state=" + startItem("state") + "&error=access_denied");
    waitForEnd(*store);
    EXPECT_EQ(store->error(), "Sign-in could not be completed. Try again.");
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_EQ(requestsOf("/api/auth/exchange"), 0u);
}

TEST_F(AccountSignIn, aWrongVerifierOrACodeOfAnotherAttemptIsRefusedByTheService) {
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    // A code the service never issued for this attempt's challenge.
    store->handleCallback("tovrin-auth://callback?state=" + startItem("state") + "&code=code-99");
    waitForEnd(*store);
    EXPECT_EQ(store->error(), "The code or its verifier is wrong.");
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_TRUE(savedItem("session").empty());
}

TEST_F(AccountSignIn, theAttemptTimesOutOnceAfterFiveMinutes) {
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    const std::string start = workspace.opened.back();
    queue.advanceBy(std::chrono::seconds(299));
    EXPECT_TRUE(store->isSignInPending());
    int changes = 0;
    const auto subscription = store->changed.connect([&] { ++changes; });
    queue.advanceBy(std::chrono::seconds(1));
    EXPECT_FALSE(store->isSignInPending());
    EXPECT_EQ(store->signingIn(), std::nullopt);
    EXPECT_EQ(store->error(), "Sign-in could not be completed. Try again.");
    EXPECT_EQ(queue.timerCount(), 0u);

    // The abandoned attempt's callback is ignored and nothing is exchanged.
    store->handleCallback(service.follow(start));
    queue.runPending();
    EXPECT_EQ(requestsOf("/api/auth/exchange"), 0u);
    EXPECT_FALSE(store->isSignedIn());
}

TEST_F(AccountSignIn, aValidCallbackOrACancelStopsTheTimeOut) {
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    store->cancelSignIn();
    EXPECT_EQ(queue.timerCount(), 0u);
    EXPECT_EQ(store->signingIn(), std::nullopt);
    EXPECT_EQ(store->error(), std::nullopt);

    store->signIn(AccountProvider::google);
    store->handleCallback(service.follow(workspace.opened.back()));
    EXPECT_EQ(queue.timerCount(), 0u);
    waitForEnd(*store);
    queue.advanceBy(std::chrono::seconds(301));
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->error(), std::nullopt);
}

TEST_F(AccountSignIn, aSignOutDuringTheExchangeKeepsItFromSigningIn) {
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    store->handleCallback(service.follow(workspace.opened.back()));
    signOut(*store); // the exchange's reply arrives after the attempt was abandoned
    queue.runUntil([&] { return requestsOf("/api/auth/exchange") == 1; });
    queue.runPending();
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_EQ(activations, 0);
}

TEST_F(AccountSignIn, aRejectedSessionLeavesNoTokenInTheKeyring) {
    struct Case {
        const char* name;
        long long expiresAt;
        bool keyringFailsOnContext;
        std::string error;
    };
    const Case cases[] = {
        {"an expiry of now", now, false, "Sign in again to use Tovrin."},
        {"an expiry in the past", now - 60, false, "Sign in again to use Tovrin."},
        {"the context cannot be saved", now + 3600, true, "the keyring refused the context"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAIService::Account account;
        account.expiresAt = c.expiresAt;
        service.setAccount(account);
        ContextRefusingKeychain refusing(keychain);
        if (c.keyringFailsOnContext) keychainInUse = &refusing;
        const auto store = configuredStore();
        store->signIn(AccountProvider::google);
        store->handleCallback(service.follow(workspace.opened.back()));
        waitForEnd(*store);
        EXPECT_EQ(store->error(), c.error);
        EXPECT_FALSE(store->isSignedIn());
        EXPECT_EQ(store->sessionToken(), std::nullopt);
        EXPECT_EQ(keychain.size(), 0u);
        keychainInUse = &keychain;
    }
}

TEST_F(AccountSignIn, anEmptyTokenIsAnInvalidReply) {
    service.acceptToken("");
    const auto store = configuredStore();
    store->signIn(AccountProvider::google);
    store->handleCallback(service.follow(workspace.opened.back()));
    waitForEnd(*store);
    EXPECT_EQ(store->error(), "Sign-in could not be completed. Try again.");
    EXPECT_EQ(keychain.size(), 0u);
}

} // namespace
} // namespace tovrin
