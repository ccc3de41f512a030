#include <gtest/gtest.h>

#include "OrvelCore/Account/AccountStore.hpp"

namespace tovrin {
namespace {

using Preview = AccountStore::Preview;

TEST(AccountPreviews, eachStateShowsWhatItsViewsNeed) {
    struct Case {
        Preview state;
        bool signedIn;
        bool enabled;
        bool loading;
        bool error;
        bool connecting;
    };
    const Case cases[] = {
        {Preview::disconnected, false, true, false, false, false},
        {Preview::loading, false, true, true, false, false},
        {Preview::connecting, false, true, false, false, true},
        {Preview::connected, true, true, false, false, false},
        {Preview::limited, true, true, false, false, false},
        {Preview::error, false, true, false, true, false},
        {Preview::unavailable, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(AccountStore::rawValue(c.state)));
        const auto store = AccountStore::preview(c.state);
        EXPECT_TRUE(store->isPreview());
        EXPECT_EQ(store->isSignedIn(), c.signedIn);
        ASSERT_TRUE(store->configuration());
        EXPECT_EQ(store->configuration()->enabled, c.enabled);
        EXPECT_EQ(store->configuration()->providers, (AccountConfiguration::Providers{true, true, true}));
        EXPECT_EQ(store->loading(), c.loading);
        EXPECT_EQ(store->error().has_value(), c.error);
        EXPECT_EQ(store->signingIn() == AccountProvider::microsoft, c.connecting);
        EXPECT_EQ(store->sessionContext(), std::nullopt);
    }
    EXPECT_EQ(AccountStore::preview(Preview::error)->error(), "Sign-in could not be completed. Try again.");
}

TEST(AccountPreviews, connectedAndLimitedDifferOnlyInTheAllowance) {
    const auto connected = AccountStore::preview(Preview::connected);
    const auto limited = AccountStore::preview(Preview::limited);
    EXPECT_EQ(connected->user(), limited->user());
    EXPECT_EQ(connected->sessionToken(), limited->sessionToken());
    EXPECT_TRUE(connected->user()->email.ends_with("@example.com"));
    IncludedAIUsage expected = *connected->usage();
    expected.available = false;
    expected.reason = "daily_limit";
    expected.daily.used = expected.daily.limit;
    EXPECT_EQ(*limited->usage(), expected);
    EXPECT_TRUE(connected->usage()->available);
}

TEST(AccountPreviews, rawValuesAreTheLowerCaseNamesInOrder) {
    std::vector<std::string> names;
    for (const Preview state : AccountStore::allPreviews) {
        names.emplace_back(AccountStore::rawValue(state));
        EXPECT_EQ(AccountStore::preview(AccountStore::rawValue(state)), state);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"disconnected", "loading", "connecting", "connected", "limited", "error",
                                                "unavailable"}));
    EXPECT_EQ(AccountStore::preview(std::string_view("Connected")), std::nullopt);
    EXPECT_EQ(AccountStore::preview(std::string_view("")), std::nullopt);
}

TEST(AccountPreviews, storesAreSeparateAndOnlyCancelActs) {
    const auto first = AccountStore::preview(Preview::connecting);
    const auto second = AccountStore::preview(Preview::connecting);
    first->cancelSignIn();
    EXPECT_EQ(first->signingIn(), std::nullopt);
    EXPECT_EQ(second->signingIn(), AccountProvider::microsoft);

    const auto connected = AccountStore::preview(Preview::connected);
    connected->signIn(AccountProvider::google);
    connected->signOut();
    connected->refresh();
    EXPECT_TRUE(connected->isSignedIn());
    EXPECT_FALSE(connected->loading());
}

} // namespace
} // namespace tovrin
