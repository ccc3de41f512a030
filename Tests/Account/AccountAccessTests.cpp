#include "OrvelCore/Account/AccountAccess.hpp"

#include <gtest/gtest.h>

#include "AccountServiceFixture.hpp"

namespace tovrin {
namespace {

const std::string token = "tovrin_session_test_token";

// Records what the gate did to the application around it.
struct FakeShell {
    int menuRefreshes = 0;
    int windowClosings = 0;
    int onboardingShown = 0;
    int onboardingPresented = 0;
    int onboardingClosed = 0;
    int appOpened = 0;
    bool onboardingCompleted = true;
    bool permissions = true;

    AccountAccessHooks hooks() {
        return {.refreshMenuBar = [this] { ++menuRefreshes; },
                .closeWindowsExceptOnboarding = [this] { ++windowClosings; },
                .showOnboarding = [this] { ++onboardingShown; },
                .presentOnboarding = [this] { ++onboardingPresented; },
                .closeOnboarding = [this] { ++onboardingClosed; },
                .openApp = [this] { ++appOpened; },
                .onboardingCompleted = [this] { return onboardingCompleted; },
                .permissionsInPlace = [this] { return permissions; }};
    }
};

class AccountAccess : public AccountServiceTest {
protected:
    // Installs the gate with a capture saving that the test ends by hand.
    void install(AccountAppAccess& access) {
        access.install(
            [this](std::function<void()> saved) {
                ++saves;
                pendingSave = std::move(saved);
            },
            [this] { ++readies; });
    }

    void finishSave() {
        ASSERT_TRUE(pendingSave);
        std::exchange(pendingSave, nullptr)();
    }

    void signInThroughService(AccountStore& store) {
        queue.runUntil([&] { return !store.loading(); }); // the gate's own refresh
        refresh(store);
        store.signIn(AccountProvider::google);
        ASSERT_FALSE(workspace.opened.empty());
        store.handleCallback(service.follow(workspace.opened.back()));
        queue.runUntil([&] { return !store.signingIn(); });
        ASSERT_TRUE(store.isSignedIn());
    }

    FakeShell shell;
    int saves = 0;
    int readies = 0;
    std::function<void()> pendingSave;
};

TEST_F(AccountAccess, theGateIsOpenOutsideTheApplicationAndWithoutAService) {
    struct Case {
        const char* name;
        bool isApp;
        std::string serviceBase;
    };
    const Case cases[] = {
        {"a command", false, "https://127.0.0.1:1/"},
        {"an application without a service", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountStore store({.keychain = &keychain, .userDefaults = &defaults, .serviceBase = c.serviceBase, .queue = &queue});
        AccountAppAccess access(store, queue, c.isApp, shell.hooks());
        install(access);
        EXPECT_TRUE(access.allowsCapture());
        EXPECT_TRUE(access.requestAccess());
        EXPECT_EQ(access.coordinator(), nullptr);
        EXPECT_EQ(readies, 0);
        queue.advanceBy(std::chrono::seconds(60));
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(shell.onboardingShown, 0);
        EXPECT_TRUE(service.received().empty());
    }
}

TEST_F(AccountAccess, startingSignedOutSavesNothingRunningAndShowsOnboarding) {
    const auto store = makeStore();
    AccountAppAccess access(*store, queue, true, shell.hooks());
    install(access);
    queue.runPending();
    EXPECT_EQ(shell.menuRefreshes, 1);
    EXPECT_EQ(shell.windowClosings, 1);
    EXPECT_EQ(saves, 1);
    finishSave();
    EXPECT_EQ(shell.onboardingShown, 1);
    EXPECT_EQ(readies, 0);
    EXPECT_FALSE(access.allowsCapture());
    EXPECT_FALSE(access.requestAccess());
    EXPECT_EQ(shell.onboardingShown, 2);
}

TEST_F(AccountAccess, startingSignedInIsReadyWithoutOpeningTheRecordingsWindow) {
    saveSession(token, now + 3600, token);
    const auto store = makeStore();
    AccountAppAccess access(*store, queue, true, shell.hooks());
    install(access);
    queue.runUntil([&] { return !store->loading() && readies == 1; });
    EXPECT_TRUE(access.allowsCapture());
    EXPECT_EQ(access.userEmail(), "mira@example.com");
    EXPECT_EQ(shell.appOpened, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_GE(shell.menuRefreshes, 2);
}

TEST_F(AccountAccess, aSignOutDuringARecordingSavesItOnceAndWaitsForTheSave) {
    saveSession(token, now + 3600, token);
    const auto store = makeStore();
    AccountAppAccess access(*store, queue, true, shell.hooks());
    install(access);
    queue.runPending();
    ASSERT_EQ(readies, 1);

    bool signedOut = false;
    store->signOut([&] { signedOut = true; });
    queue.runPending(); // the change notification reports the loss too
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(access.allowsCapture());
    EXPECT_EQ(requestsOf("/api/account/logout"), 0u); // revocation waits for the save
    finishSave();
    queue.runUntil([&] { return signedOut; });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(shell.windowClosings, 2);
    EXPECT_EQ(shell.appOpened, 0);
    EXPECT_GE(shell.onboardingShown, 1);
    EXPECT_EQ(requestsOf("/api/account/logout"), 1u);
}

TEST_F(AccountAccess, signingInAgainDuringTheSaveWaitsForItBeforeAnythingResumes) {
    const auto store = makeStore();
    AccountAppAccess access(*store, queue, true, shell.hooks());
    install(access);
    queue.runPending();
    ASSERT_EQ(saves, 1); // the start-up save is still running
    signInThroughService(*store);
    queue.runPending();
    EXPECT_FALSE(access.allowsCapture());
    EXPECT_EQ(readies, 0);
    finishSave();
    queue.runPending();
    EXPECT_TRUE(access.allowsCapture());
    EXPECT_EQ(readies, 1);
    EXPECT_EQ(shell.appOpened, 1);
}

TEST_F(AccountAccess, regainedAccessOpensTheRecordingsWindowOnlyWhenTheUserIsSetUp) {
    struct Case {
        const char* name;
        bool onboardingCompleted;
        bool permissions;
        int opened;
        int presented;
    };
    const Case cases[] = {
        {"set up", true, true, 1, 0},
        {"onboarding not done", false, true, 0, 1},
        {"a permission missing", true, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell = {};
        shell.onboardingCompleted = c.onboardingCompleted;
        shell.permissions = c.permissions;
        keychain.removeAll("com.kelvane.tovrin.account-session");
        const auto store = makeStore();
        AccountAppAccess access(*store, queue, true, shell.hooks());
        install(access);
        queue.runPending();
        finishSave();
        signInThroughService(*store);
        queue.runPending();
        EXPECT_EQ(shell.appOpened, c.opened);
        EXPECT_EQ(shell.onboardingClosed, c.opened);
        EXPECT_EQ(shell.onboardingPresented, c.presented);
    }
}

TEST_F(AccountAccess, anExpiringSessionEndsAccessWithinFifteenSeconds) {
    saveSession(token, now + 20, token);
    ScriptedAIService::Account account;
    account.expiresAt = now + 20; // the gate's refresh at start-up gets the same expiry
    service.setAccount(account);
    const auto store = makeStore();
    AccountAppAccess access(*store, queue, true, shell.hooks());
    install(access);
    queue.runUntil([&] { return !store->loading() && readies == 1; });
    queue.advanceBy(std::chrono::seconds(19));
    EXPECT_EQ(saves, 0);
    queue.advanceBy(std::chrono::seconds(15)); // expiry at 20 s, a check at 30 s
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store->sessionToken(), std::nullopt);
    EXPECT_EQ(store->error(), "Sign in again to use Tovrin.");
    finishSave();
    EXPECT_GE(shell.onboardingShown, 1);
}

} // namespace
} // namespace tovrin
