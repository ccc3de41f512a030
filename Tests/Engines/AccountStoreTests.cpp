#include "OrvelCore/Account/AccountStore.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Support/LogCapture.hpp"
#include "Support/MemoryKeychain.hpp"

namespace tovrin {
namespace {

IncludedAIUsage sampleUsage() {
    return IncludedAIUsage{
        true, std::nullopt, {3, 50, "2026-03-15T00:00:00Z"}, {1000, 5000000000, "2026-04-01T00:00:00Z"}};
}

TEST(AccountStoreSession, clearing_forgets_the_session_and_its_saved_items) {
    MemoryKeychain keychain;
    const std::string service = "com.kelvane.tovrin.account-session";
    keychain.write(service, "session", "tovrin_token_abcdefgh", "Tovrin account");
    keychain.write(service, "context", "{}", "Tovrin account");
    keychain.write("other", "x", "y", "Other");
    std::vector<std::pair<std::string, bool>> defaults;
    AccountStore store({.keychain = &keychain,
                        .setUserDefault = [&](std::string_view key, bool value) { defaults.emplace_back(key, value); },
                        .serviceBase = "https://service.example/"});
    store.setSessionToken("tovrin_token_abcdefgh");
    store.setUsage(sampleUsage());
    store.setError("Earlier text");
    int changes = 0;
    const auto subscription = store.changed.connect([&] { ++changes; });

    store.clearSession();
    EXPECT_EQ(store.sessionToken(), std::nullopt);
    EXPECT_EQ(store.usage(), std::nullopt);
    EXPECT_EQ(store.error(), "Earlier text");
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_EQ(keychain.read("other", "x"), "y");
    EXPECT_EQ(defaults, (std::vector<std::pair<std::string, bool>>{{"TovrinAccountSignedOut", true}}));
    EXPECT_EQ(changes, 1);
}

TEST(AccountStoreSession, clearing_never_fails_when_the_keychain_does) {
    MemoryKeychain keychain;
    keychain.failing = true;
    AccountStore store({.keychain = &keychain, .serviceBase = ""});
    store.setSessionToken("t");
    EXPECT_NO_THROW(store.clearSession());
    EXPECT_EQ(store.sessionToken(), std::nullopt);
}

TEST(AccountStoreSession, a_preview_touches_neither_keychain_nor_defaults) {
    MemoryKeychain keychain;
    keychain.write("com.kelvane.tovrin.account-session", "session", "t", "Tovrin account");
    bool wroteDefault = false;
    AccountStore store({.preview = true,
                        .keychain = &keychain,
                        .setUserDefault = [&](std::string_view, bool) { wroteDefault = true; },
                        .serviceBase = ""});
    store.setSessionToken("t");
    store.clearSession();
    EXPECT_EQ(store.sessionToken(), std::nullopt);
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_FALSE(wroteDefault);
}

TEST(AccountStoreService, the_token_only_goes_to_https_or_this_computer) {
    const std::pair<const char*, bool> cases[] = {
        {"https://service.example", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost:9/", true},
        {"http://service.example", false},
        {"ftp://service.example", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& [address, accepted] : cases) {
        SCOPED_TRACE(address);
        LogCapture log;
        AccountStore store({.preview = true, .serviceBase = address});
        EXPECT_EQ(store.serviceBase().has_value(), accepted);
        if (accepted) {
            EXPECT_EQ(*store.serviceBase(), address);
        }
    }
}

TEST(IncludedAIUsageRecord, decodes_strictly_except_for_the_reason) {
    const Json full = json::parse(R"({"available":false,"reason":"daily_limit",
        "daily":{"used":50,"limit":50,"resetAt":"2026-03-15T00:00:00Z"},
        "monthly":{"usedNanoUSD":1000,"limitNanoUSD":5000000000,"resetAt":"2026-04-01T00:00:00Z"}})");
    const auto usage = IncludedAIUsage::fromJson(full);
    EXPECT_EQ(usage.reason, "daily_limit");
    EXPECT_EQ(usage.monthly.limitNanoUSD, 5000000000);
    EXPECT_EQ(IncludedAIUsage::fromJson(usage.toJson()), usage);

    Json withoutReason = full;
    withoutReason["reason"] = nullptr;
    EXPECT_EQ(IncludedAIUsage::fromJson(withoutReason).reason, std::nullopt);

    const std::pair<const char*, const char*> removals[] = {
        {"", "available"}, {"", "daily"}, {"daily", "used"}, {"monthly", "resetAt"}, {"monthly", "usedNanoUSD"}};
    for (const auto& [section, key] : removals) {
        SCOPED_TRACE(key);
        Json missing = full;
        (*section ? missing[section] : missing).erase(key);
        EXPECT_THROW(IncludedAIUsage::fromJson(missing), DecodingError);
    }
    Json wrongType = full;
    wrongType["daily"]["limit"] = "50";
    EXPECT_THROW(IncludedAIUsage::fromJson(wrongType), DecodingError);
}

} // namespace
} // namespace tovrin
