#include "OrvelCore/Account/AccountSignInButtons.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Account/AccountStore.hpp"

namespace tovrin {
namespace {

using Kind = AccountSignInButtons::Status::Kind;
using Preview = AccountStore::Preview;

AccountConfiguration offering(bool google, bool microsoft, bool apple, bool enabled = true) {
    return {enabled, {google, microsoft, apple}, "m"};
}

TEST(AccountSignInButtons, theButtonsStandMicrosoftGoogleAppleAndOnlyOfferedOnesAreEnabled) {
    const auto store = AccountStore::preview(Preview::disconnected);
    store->setConfiguration(offering(false, true, false));
    for (const bool stable : {false, true}) {
        SCOPED_TRACE(stable ? "stable" : "plain");
        const auto view = AccountSignInButtons::of(*store, stable);
        EXPECT_TRUE(view.showsButtons);
        ASSERT_EQ(view.buttons[0].provider, AccountProvider::microsoft);
        EXPECT_EQ(view.buttons[1].provider, AccountProvider::google);
        EXPECT_EQ(view.buttons[2].provider, AccountProvider::apple);
        EXPECT_EQ(view.buttons[0].title, "Continue with Microsoft");
        EXPECT_TRUE(view.buttons[0].enabled && view.buttons[0].inked);
        EXPECT_FALSE(view.buttons[1].enabled || view.buttons[1].inked);
        EXPECT_FALSE(view.buttons[2].enabled || view.buttons[2].inked);
    }
    EXPECT_EQ(AccountSignInButtons::of(*store, true).status,
              (AccountSignInButtons::Status{Kind::note, "Google sign-in is not available yet.", ""}));
    EXPECT_EQ(AccountSignInButtons::of(*store, false).status.kind, Kind::none);
    store->setConfiguration(offering(true, true, false)); // only Apple missing: no note
    EXPECT_EQ(AccountSignInButtons::of(*store, true).status.kind, Kind::none);
}

TEST(AccountSignInButtons, theFirstMatchingStatusWins) {
    struct Case {
        const char* name;
        bool loading;
        std::optional<AccountProvider> signingIn;
        bool signingOut;
        std::optional<AccountConfiguration> configuration;
        std::optional<std::string> error;
        AccountSignInButtons::Status plain;
        AccountSignInButtons::Status stable;
    };
    const AccountSignInButtons::Status none{};
    const AccountSignInButtons::Status unavailable{Kind::retry, "Sign-in is temporarily unavailable.", "Check Again"};
    const Case cases[] = {
        {"signing out beats signing in", false, AccountProvider::google, true, offering(true, true, true), {},
         {Kind::progress, "Saving your recording…", ""}, {Kind::progress, "Saving your recording…", ""}},
        {"signing in beats loading", true, AccountProvider::microsoft, false, offering(true, true, true), {},
         {Kind::cancel, "", "Cancel"}, {Kind::cancel, "", "Cancel"}},
        {"loading", true, {}, false, offering(true, true, true), {}, {Kind::progress, "Checking account…", ""},
         {Kind::progress, "Checking account…", ""}},
        {"no configuration with an error", false, {}, false, {}, "Could not connect",
         {Kind::retry, "Could not connect", "Check Connection"}, {Kind::retry, "Could not connect", "Check Connection"}},
        {"no configuration", false, {}, false, {}, {},
         {Kind::retry, "Sign-in is temporarily unavailable.", "Check Connection"},
         {Kind::retry, "Sign-in is temporarily unavailable.", "Check Connection"}},
        {"switched off, the error not shown", false, {}, false, offering(true, true, true, false), "Old error",
         unavailable, unavailable},
        {"no provider offered", false, {}, false, offering(false, false, false), {}, unavailable, unavailable},
        {"an error with a good configuration", false, {}, false, offering(true, true, true), "Sign-in failed.", none,
         {Kind::error, "Sign-in failed.", ""}},
        {"all well", false, {}, false, offering(true, true, true), {}, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = AccountStore::preview(Preview::disconnected);
        store->setConfiguration(c.configuration);
        store->setError(c.error);
        store->setPreviewActivity(c.loading, c.signingIn, c.signingOut);
        EXPECT_EQ(AccountSignInButtons::of(*store, false).status, c.plain);
        EXPECT_EQ(AccountSignInButtons::of(*store, true).status, c.stable);
    }
}

TEST(AccountSignInButtons, thePlainLayoutHidesButtonsThatCannotBeUsedAndTheStableOneKeepsThem) {
    struct Case {
        const char* name;
        std::optional<AccountProvider> signingIn;
        bool signingOut;
        AccountConfiguration configuration;
        bool plainShows;
    };
    const Case cases[] = {
        {"during a sign-in", AccountProvider::microsoft, false, offering(true, true, true), false},
        {"during a sign-out", {}, true, offering(true, true, true), false},
        {"switched off", {}, false, offering(true, true, true, false), false},
        {"no provider offered", {}, false, offering(false, false, false), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = AccountStore::preview(Preview::disconnected);
        store->setConfiguration(c.configuration);
        store->setPreviewActivity(false, c.signingIn, c.signingOut);
        EXPECT_EQ(AccountSignInButtons::of(*store, false).showsButtons, c.plainShows);
        const auto stable = AccountSignInButtons::of(*store, true);
        EXPECT_TRUE(stable.showsButtons);
        for (const auto& button : stable.buttons)
            EXPECT_FALSE(button.enabled);
    }
}

TEST(AccountSignInButtons, theConnectingButtonSaysSoAndKeepsItsInk) {
    const auto store = AccountStore::preview(Preview::connecting);
    const auto view = AccountSignInButtons::of(*store, true);
    EXPECT_EQ(view.buttons[0].title, "Connecting to Microsoft…");
    EXPECT_TRUE(view.buttons[0].connecting && view.buttons[0].inked);
    EXPECT_FALSE(view.buttons[0].enabled);
    EXPECT_EQ(view.buttons[1].title, "Continue with Google");
    EXPECT_FALSE(view.buttons[1].connecting || view.buttons[1].inked);
}

TEST(AccountSignInButtons, aBuildWithoutServiceSaysSoOnceWithoutARetry) {
    AccountStore store({.serviceBase = ""});
    store.refresh();
    struct Case {
        bool stable;
        AccountSignInButtons::Status expected;
    };
    // The plain layout lives in the account pane, whose error row already says it.
    const Case cases[] = {
        {false, {}},
        {true, {Kind::note, "Sign-in is not configured in this build.", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stable);
        const auto view = AccountSignInButtons::of(store, c.stable);
        EXPECT_EQ(view.status, c.expected);
        for (const auto& button : view.buttons)
            EXPECT_FALSE(button.enabled);
    }
}

} // namespace
} // namespace tovrin
