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

// The sample allowance comes back after the moment the pictures are of, never before it: the
// next midnight and the first of the next month (in UTC), across the end of a year too.
TEST(AccountPreviews, theAllowanceComesBackAfterTheMomentGiven) {
    struct Case {
        const char* now;
        const char* daily;
        const char* monthly;
    };
    const Case cases[] = {
        {"2026-06-10T15:00:00Z", "2026-06-11T00:00:00Z", "2026-07-01T00:00:00Z"},
        {"2027-12-31T23:59:59Z", "2028-01-01T00:00:00Z", "2028-01-01T00:00:00Z"},
        {"2028-02-29T00:00:00Z", "2028-03-01T00:00:00Z", "2028-03-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        const auto limited = AccountStore::preview(Preview::limited, parseISO8601(c.now));
        ASSERT_TRUE(limited->usage());
        EXPECT_EQ(parseISO8601(limited->usage()->daily.resetAt), parseISO8601(c.daily));
        EXPECT_EQ(parseISO8601(limited->usage()->monthly.resetAt), parseISO8601(c.monthly));
    }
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
