#include "OrvelCore/Account/AccountSettingsPane.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Account/AccountStore.hpp"

namespace tovrin {
namespace {

using Preview = AccountStore::Preview;

IncludedAIUsage usage(bool available, std::optional<std::string> reason) {
    return {available, std::move(reason), {12, 50, "not a time"}, {1, 2, "not a time either"}};
}

TEST(AccountSettingsPane, theIncludedAIStatusTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        Preview state;
        bool loading;
        std::optional<bool> configurationEnabled; // none: keep the preview's
        std::optional<IncludedAIUsage> usage;
        bool keepUsage;
        const char* status;
    };
    const Case cases[] = {
        {"loading wins", Preview::connected, true, false, {}, true, "Checking…"},
        {"switched off, even with an allowance", Preview::connected, false, false, {}, true, "Temporarily unavailable"},
        {"signed out", Preview::disconnected, false, {}, {}, true, "Sign in to use it."},
        {"the hosted AI is down", Preview::connected, false, {}, usage(true, "ai_unavailable"), false,
         "Temporarily unavailable"},
        {"spent", Preview::connected, false, {}, usage(false, "monthly_limit"), false, "Usage limit reached"},
        {"allowance left", Preview::connected, false, {}, {}, true, "Included"},
        {"no usage yet", Preview::connected, false, {}, {}, false, "Included"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = AccountStore::preview(c.state);
        if (c.configurationEnabled) {
            auto configuration = *store->configuration();
            configuration.enabled = *c.configurationEnabled;
            store->setConfiguration(configuration);
        }
        if (!c.keepUsage) store->setUsage(c.usage);
        store->setPreviewActivity(c.loading, std::nullopt, false);
        EXPECT_EQ(AccountSettingsPane::aiStatus(*store), c.status);
    }
}

TEST(AccountSettingsPane, theAllowanceRowsFollowTheUsage) {
    const auto store = AccountStore::preview(Preview::connected);
    store->setUsage(usage(true, std::nullopt));
    auto pane = AccountSettingsPane::of(*store, "en_US");
    EXPECT_EQ(pane.todaysRequests, "12 / 50");
    EXPECT_EQ(pane.limitMessage, std::nullopt);
    EXPECT_EQ(pane.user->email, store->user()->email);

    store->setUsage(usage(false, "monthly_limit"));
    pane = AccountSettingsPane::of(*store, "en_US");
    EXPECT_EQ(pane.limitMessage,
              "Your allowance will renew automatically. Recording and transcription still work.");

    store->setUsage(usage(true, "ai_unavailable"));
    EXPECT_EQ(AccountSettingsPane::of(*store, "en_US").limitMessage, std::nullopt);

    store->setUsage(std::nullopt);
    pane = AccountSettingsPane::of(*store, "en_US");
    EXPECT_EQ(pane.todaysRequests, std::nullopt);
    EXPECT_EQ(pane.status, "Included");
}

TEST(AccountSettingsPane, theErrorRowRetriesExceptWhileLoadingOrWithoutAService) {
    const auto store = AccountStore::preview(Preview::error);
    auto pane = AccountSettingsPane::of(*store, "en_US");
    ASSERT_TRUE(pane.error);
    EXPECT_EQ(*pane.error,
              (AccountSettingsPane::ErrorRow{"Sign-in could not be completed. Try again.", true, true}));
    EXPECT_EQ(pane.user, std::nullopt);
    store->setPreviewActivity(true, std::nullopt, false);
    EXPECT_FALSE(AccountSettingsPane::of(*store, "en_US").error->retryEnabled);
    EXPECT_EQ(AccountSettingsPane::of(*AccountStore::preview(Preview::connected), "en_US").error, std::nullopt);

    AccountStore unconfigured({.serviceBase = ""});
    unconfigured.setError(std::string(AccountStore::notConfiguredMessage));
    pane = AccountSettingsPane::of(unconfigured, "en_US");
    EXPECT_FALSE(pane.error->retries);
    EXPECT_EQ(pane.status, "Not configured");
}

} // namespace
} // namespace tovrin
