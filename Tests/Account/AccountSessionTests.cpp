#include <gtest/gtest.h>

#include "AccountServiceFixture.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

const std::string token = "tovrin_session_test_token";

using AccountRestore = AccountServiceTest;

TEST_F(AccountRestore, onlyAnUnexpiredContextOfTheSavedTokenSignsInWithoutTheNetwork) {
    struct Case {
        const char* name;
        std::int64_t expiresAt;
        std::string hashOf;
        bool signedOutDefault;
        bool signedIn;
    };
    const Case cases[] = {
        {"a valid session", now + 1, token, false, true},
        {"an expiry equal to now", now, token, false, false},
        {"another token's context", now + 3600, "tovrin_other", false, false},
        {"signed out by the user", now + 3600, token, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveSession(token, c.expiresAt, c.hashOf);
        defaults.set("TovrinAccountSignedOut", c.signedOutDefault);
        const auto store = makeStore();
        EXPECT_EQ(store->isSignedIn(), c.signedIn);
        EXPECT_EQ(store->user().has_value(), c.signedIn);
        // The token stays in memory unless the user signed out, to be asked about.
        EXPECT_EQ(store->sessionToken().has_value(), !c.signedOutDefault);
    }
    EXPECT_TRUE(service.received().empty());
}

TEST_F(AccountRestore, anUnvouchedTokenSignsInAgainWhenTheServiceStillAcceptsIt) {
    keychain.write("com.kelvane.tovrin.account-session", "session", token, "Tovrin account");
    keychain.write("com.kelvane.tovrin.account-session", "context", "{not json", "");
    const auto store = makeStore();
    EXPECT_FALSE(store->isSignedIn());
    ASSERT_EQ(store->sessionToken(), token);

    refresh(*store);
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->user()->email, "mira@example.com");
    EXPECT_EQ(store->configuration()->model, "tovrin-test-model");
    EXPECT_EQ(AccountSessionContext::fromJson(Json::parse(savedItem("context"))).tokenHash,
              AccountStore::tokenHash(token));
    EXPECT_EQ(defaults.value("TovrinAccountSignedOut"), Json(false));
    EXPECT_FALSE(store->loading());
    EXPECT_EQ(store->error(), std::nullopt);
    // The bearer went with the account request only.
    for (const auto& request : service.received()) {
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.headers.contains("authorization"), request.path == "/api/account");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
    }
}

TEST_F(AccountRestore, aLockedKeyringWithoutASavedSessionIsNotAskedToUnlock) {
    keychain.locked = true; // any read would fail; the presence check does not unlock
    LogCapture log;
    const auto store = makeStore();
    EXPECT_EQ(store->sessionToken(), std::nullopt);
    EXPECT_FALSE(log.contains("could not be read"));
}

using AccountRefresh = AccountServiceTest;

TEST_F(AccountRefresh, withoutATokenOnlyTheConfigurationIsFetched) {
    const auto store = makeStore();
    refresh(*store);
    EXPECT_TRUE(store->configuration()->enabled);
    EXPECT_EQ(store->user(), std::nullopt);
    EXPECT_EQ(requestsOf("/api/account/config"), 1u);
    EXPECT_EQ(requestsOf("/api/account"), 0u);
}

TEST_F(AccountRefresh, failuresOfTheAccountRequestArePublishedAndOnlyARejectionEndsTheSession) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string error;
        bool keepsToken;
    };
    const Case cases[] = {
        {"rejected", 401, "{}", "Sign in again to use Tovrin AI.", false},
        {"over the limit", 429, "{}",
         "Your included AI limit has been reached. Recording and transcription still work.", true},
        {"the error envelope", 503, R"({"error":{"code":"maintenance","message":"Back at noon."}})", "Back at noon.",
         true},
        {"an error without the envelope", 500, "<html>", "Tovrin AI is unavailable. Try again later.", true},
        {"an undecodable success", 200, R"({"user":null})", "Tovrin AI is unavailable. Try again later.", true},
        {"a body over one mebibyte", 200, std::string(1024 * 1024 + 10, ' '),
         "Tovrin AI is unavailable. Try again later.", true},
        {"an expiry that is not in the future", 200,
         R"({"user":{"id":"u","name":"n","email":"e","provider":"apple"},"usage":{"available":true,"daily":{"used":1,"limit":2,"resetAt":"x"},"monthly":{"usedNanoUSD":1,"limitNanoUSD":2,"resetAt":"x"}},"model":"m","sessionExpiresAt":1793491200})",
         "Sign in again to use Tovrin.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveSession(token, now + 3600, token);
        defaults.set("TovrinAccountSignedOut", false);
        service.answer("/api/account", c.status, c.body);
        const auto store = makeStore();
        ASSERT_TRUE(store->isSignedIn());
        refresh(*store);
        EXPECT_EQ(store->error(), c.error);
        EXPECT_EQ(store->sessionToken().has_value(), c.keepsToken);
        EXPECT_EQ(store->isSignedIn(), c.keepsToken);
        EXPECT_EQ(savedItem("session").empty(), !c.keepsToken);
        // The configuration fetched before the failure stays.
        EXPECT_TRUE(store->configuration().has_value());
        EXPECT_FALSE(store->loading());
        service.answer("", 0, "");
    }
}

TEST_F(AccountRefresh, aFailedConfigurationStopsBeforeTheAccountAndASecondRefreshWaits) {
    service.answer("/api/account/config", 500, R"({"error":{"code":"down","message":"Down."}})");
    saveSession(token, now + 3600, token);
    const auto store = makeStore();
    bool first = false;
    bool second = false;
    store->refresh([&] { first = true; });
    store->refresh([&] { second = true; });
    EXPECT_TRUE(second); // returned at once
    queue.runUntil([&] { return first; });
    EXPECT_EQ(store->error(), "Down.");
    EXPECT_EQ(requestsOf("/api/account/config"), 1u);
    EXPECT_EQ(requestsOf("/api/account"), 0u);
}

TEST_F(AccountRefresh, aReplyToAnAttemptThatWasAbandonedMeanwhileIsDropped) {
    saveSession(token, now + 3600, token);
    service.answer("/api/account", 401, "{}");
    const auto store = makeStore();
    bool done = false;
    store->refresh([&] { done = true; });
    store->cancelSignIn(); // a new generation while the requests run
    queue.runUntil([&] { return done; });
    EXPECT_EQ(store->configuration(), std::nullopt);
    EXPECT_EQ(store->error(), std::nullopt);
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_FALSE(store->loading());
}

TEST_F(AccountRefresh, aBuildWithoutServiceSendsNothingAndSaysSo) {
    environment->clear();
    AccountStore store({.keychain = &keychain, .userDefaults = &defaults, .serviceBase = "", .queue = &queue});
    refresh(store);
    EXPECT_EQ(store.error(), "Sign-in is not configured in this build.");
    EXPECT_EQ(store.configuration(), std::nullopt);
    store.signIn(AccountProvider::google);
    EXPECT_EQ(store.signingIn(), std::nullopt);
    EXPECT_TRUE(workspace.opened.empty());
}

using AccountSignOut = AccountServiceTest;

TEST_F(AccountSignOut, theSessionEndsBeforeTheHookAndIsThenRevoked) {
    saveSession(token, now + 3600, token);
    const auto store = makeStore();
    ASSERT_TRUE(store->isSignedIn());
    std::function<void()> finishHook;
    bool signedInDuringHook = true;
    std::size_t revocationsDuringHook = 99;
    store->beforeSignOut = [&](std::function<void()> finished) {
        signedInDuringHook = store->isSignedIn();
        revocationsDuringHook = requestsOf("/api/account/logout");
        finishHook = std::move(finished);
    };
    bool done = false;
    store->signOut([&] { done = true; });
    EXPECT_FALSE(signedInDuringHook);
    EXPECT_TRUE(store->signingOut());
    EXPECT_TRUE(savedItem("session").empty());
    EXPECT_TRUE(savedItem("context").empty());
    EXPECT_EQ(defaults.value("TovrinAccountSignedOut"), Json(true));
    store->signOut(); // a second sign-out meanwhile does nothing
    ASSERT_TRUE(finishHook);
    finishHook();
    queue.runUntil([&] { return done; });
    EXPECT_EQ(revocationsDuringHook, 0u);
    EXPECT_EQ(requestsOf("/api/account/logout"), 1u);
    EXPECT_FALSE(store->signingOut());
    EXPECT_EQ(store->error(), std::nullopt);
    const auto logout = service.received().back();
    EXPECT_EQ(logout.headers.at("authorization"), "Bearer " + token);
    EXPECT_EQ(logout.body, "{}");
}

TEST_F(AccountSignOut, anUnconfirmedRevocationSaysSoAndNoTokenMeansNoRequest) {
    saveSession(token, now + 3600, token);
    service.answer("/api/account/logout", 500, "oops");
    const auto store = makeStore();
    signOut(*store);
    EXPECT_EQ(store->error(), "Signed out on this computer. The service could not confirm session revocation.");
    EXPECT_FALSE(store->isSignedIn());

    signOut(*store);
    EXPECT_EQ(requestsOf("/api/account/logout"), 1u);
}

using AccountExpiry = AccountServiceTest;

TEST_F(AccountExpiry, theCheckEndsASessionFromItsExpirySecondOn) {
    saveSession(token, now + 10, token);
    const auto store = makeStore();
    store->expireSessionIfNeeded();
    EXPECT_TRUE(store->isSignedIn());
    queue.advanceBy(std::chrono::seconds(10));
    EXPECT_FALSE(store->isSignedIn()); // memory alone already says so
    store->expireSessionIfNeeded();
    EXPECT_EQ(store->sessionToken(), std::nullopt);
    EXPECT_EQ(store->error(), "Sign in again to use Tovrin.");
    EXPECT_TRUE(savedItem("session").empty());
}

TEST_F(AccountExpiry, storingASessionChecksTheExpiryAndTheKeyring) {
    const auto store = makeStore();
    const TovrinUser user{"u", "n", "e@example.com", AccountProvider::apple};
    try {
        store->storeSession(user, token, now);
        ADD_FAILURE() << "an expiry of now was stored";
    } catch (const IncludedAIError& error) {
        EXPECT_EQ(error.code(), "session_expired");
    }
    keychain.failing = true;
    EXPECT_THROW(store->storeSession(user, token, now + 1), KeychainError);
    EXPECT_EQ(store->sessionContext(), std::nullopt);
}

TEST(AccountPreviewStore, sendsNothingAndReturnsAtOnce) {
    ManualMainQueue queue;
    AccountStore store({.preview = true, .serviceBase = "https://127.0.0.1:1/", .queue = &queue});
    bool refreshed = false;
    bool signedOut = false;
    store.refresh([&] { refreshed = true; });
    store.signOut([&] { signedOut = true; });
    EXPECT_TRUE(refreshed && signedOut);
    EXPECT_FALSE(store.loading());
    EXPECT_EQ(queue.pendingTaskCount(), 0u);
}

} // namespace
} // namespace tovrin
