#include "OrvelCore/Account/AccountRecords.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <string_view>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/ProofKey.hpp"
#include "Support/ScopedLocale.hpp"

namespace tovrin {
namespace {

const char* const userJson = R"({"id":"u1","name":"Mira Okafor","email":"mira@example.com","provider":"microsoft"})";
const char* const usageJson = R"({"available":true,"daily":{"used":1,"limit":60,"resetAt":"2026-11-05T00:00:00Z"},
    "monthly":{"usedNanoUSD":5,"limitNanoUSD":9,"resetAt":"2026-12-01T00:00:00Z"}})";

Json exchangeBody() {
    Json body = {{"token", "tok"}, {"sessionExpiresAt", 1900000000}};
    body["user"] = Json::parse(userJson);
    body["usage"] = Json::parse(usageJson);
    return body;
}

// Each case changes a valid body in one place; `decodes` says whether it must still decode.
struct BodyCase {
    const char* name;
    std::function<Json()> body;
    std::function<void(const Json&)> decode;
    bool decodes;
};

TEST(AccountRecords, bodiesDecodeOnlyWithEveryRequiredKeyOfTheRightType) {
    const auto exchange = [](const Json& body) { AccountBodies::ExchangeResponse::fromJson(body); };
    const auto account = [](const Json& body) { AccountBodies::AccountResponse::fromJson(body); };
    const auto configuration = [](const Json& body) { AccountConfiguration::fromJson(body); };
    const auto context = [](const Json& body) { AccountSessionContext::fromJson(body); };
    const auto logout = [](const Json& body) { AccountBodies::LogoutResponse::fromJson(body); };
    const auto configurationBody = [] {
        return Json::parse(R"({"enabled":true,"providers":{"google":true,"microsoft":false,"apple":true},"model":"m"})");
    };
    const auto changed = [](std::function<Json()> base, std::function<void(Json&)> change) {
        return [base, change] {
            Json body = base();
            change(body);
            return body;
        };
    };
    const BodyCase cases[] = {
        {"a full exchange reply", exchangeBody, exchange, true},
        {"an unknown key is ignored", changed(exchangeBody, [](Json& b) { b["extra"] = 1; }), exchange, true},
        {"missing token", changed(exchangeBody, [](Json& b) { b.erase("token"); }), exchange, false},
        {"null token", changed(exchangeBody, [](Json& b) { b["token"] = nullptr; }), exchange, false},
        {"expiry as text", changed(exchangeBody, [](Json& b) { b["sessionExpiresAt"] = "1900000000"; }), exchange,
         false},
        {"unknown provider", changed(exchangeBody, [](Json& b) { b["user"]["provider"] = "github"; }), exchange, false},
        {"provider with a capital", changed(exchangeBody, [](Json& b) { b["user"]["provider"] = "Google"; }), exchange,
         false},
        {"user without email", changed(exchangeBody, [](Json& b) { b["user"].erase("email"); }), exchange, false},
        {"usage without reason", exchangeBody, exchange, true},
        {"usage with a null reason", changed(exchangeBody, [](Json& b) { b["usage"]["reason"] = nullptr; }), exchange,
         true},
        {"usage without monthly", changed(exchangeBody, [](Json& b) { b["usage"].erase("monthly"); }), exchange, false},
        {"not an object", [] { return Json::array(); }, exchange, false},
        {"account reply without model", changed(exchangeBody, [](Json& b) { b.erase("token"); }), account, false},
        {"account reply", changed(exchangeBody, [](Json& b) { b["model"] = "m"; }), account, true},
        {"configuration without apple", changed(configurationBody, [](Json& b) { b["providers"].erase("apple"); }),
         configuration, true},
        {"configuration with a null apple", changed(configurationBody, [](Json& b) { b["providers"]["apple"] = nullptr; }),
         configuration, true},
        {"configuration with a null google",
         changed(configurationBody, [](Json& b) { b["providers"]["google"] = nullptr; }), configuration, false},
        {"configuration with enabled as a number", changed(configurationBody, [](Json& b) { b["enabled"] = 1; }),
         configuration, false},
        {"configuration without providers", changed(configurationBody, [](Json& b) { b.erase("providers"); }),
         configuration, false},
        {"context", [] { return Json{{"user", Json::parse(userJson)}, {"tokenHash", "ab"}, {"expiresAt", 5}}; }, context,
         true},
        {"context without its user", [] { return Json{{"tokenHash", "ab"}, {"expiresAt", 5}}; }, context, false},
        {"logout", [] { return Json{{"ok", false}}; }, logout, true},
        {"logout with ok as text", [] { return Json{{"ok", "true"}}; }, logout, false},
        {"empty logout", [] { return Json::object(); }, logout, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes) {
            EXPECT_NO_THROW(c.decode(c.body()));
        } else {
            EXPECT_THROW(c.decode(c.body()), DecodingError);
        }
    }
}

// The service's whole numbers become integers only when they are ones an integer can hold.
TEST(AccountRecords, aNumberTheServiceSendsIsAnIntegerInRangeOrTheReplyIsRefused) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Json value;
        bool decodes;
    } cases[] = {
        {"NaN", std::nan(""), false},
        {"infinity", infinity, false},
        {"minus infinity", -infinity, false},
        {"1e300", 1e300, false},
        {"minus one", -1.0, true},
        {"2^63 with a fraction", 9223372036854775808.0, false},
        {"2^63 in the reply's text", Json::parse("9223372036854775808.0"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& place : {"sessionExpiresAt", "used", "limitNanoUSD"}) {
            SCOPED_TRACE(place);
            Json body = exchangeBody();
            Json& at = std::string_view(place) == "sessionExpiresAt" ? body[place]
                       : std::string_view(place) == "used"           ? body["usage"]["daily"][place]
                                                                     : body["usage"]["monthly"][place];
            at = c.value;
            if (c.decodes) {
                EXPECT_NO_THROW(AccountBodies::ExchangeResponse::fromJson(body));
            } else {
                EXPECT_THROW(AccountBodies::ExchangeResponse::fromJson(body), DecodingError);
            }
        }
    }
}

TEST(AccountRecords, aConfigurationWithoutAppleReEncodesAllThreeProviders) {
    const auto configuration = AccountConfiguration::fromJson(
        Json::parse(R"({"enabled":false,"providers":{"google":true,"microsoft":true},"model":"m"})"));
    EXPECT_FALSE(configuration.providers.apple);
    EXPECT_FALSE(configuration.providers.offers(AccountProvider::apple));
    EXPECT_TRUE(configuration.providers.offers(AccountProvider::microsoft));
    EXPECT_EQ(configuration.toJson()["providers"], Json::parse(R"({"google":true,"microsoft":true,"apple":false})"));
    EXPECT_EQ(AccountConfiguration::fromJson(configuration.toJson()), configuration);
}

TEST(AccountRecords, theContextRoundTripsAndTheBodiesAreWrittenAsTheServiceReadsThem) {
    const AccountSessionContext context{TovrinUser::fromJson(Json::parse(userJson)), std::string(64, 'a'), 1900000000};
    EXPECT_EQ(AccountSessionContext::fromJson(Json::parse(context.toJson().dump())), context);
    EXPECT_EQ(AccountBodies::emptyBody(), "{}");
    EXPECT_EQ(Json::parse(AccountBodies::exchange("c\"1", "v")), Json::parse(R"({"code":"c\"1","codeVerifier":"v"})"));
}

TEST(AccountRecords, providersReadOnlyTheirOwnRawValues) {
    for (const AccountProvider provider : allAccountProviders)
        EXPECT_EQ(accountProvider(rawValue(provider)), provider);
    EXPECT_EQ(accountProvider("Apple"), std::nullopt);
    EXPECT_EQ(accountProvider(""), std::nullopt);
}

TEST(AccountTokenHash, isTheSHA256OfTheTokenInLowerCaseHex) {
    // Known digests: the empty text and "abc".
    EXPECT_EQ(AccountStore::tokenHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(AccountStore::tokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ProofKey, theChallengeOfTheWellKnownExampleVerifier) {
    // The example pair of the proof-key standard.
    EXPECT_EQ(ProofKey::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(ProofKey, randomTokensAre43URLSafeCharactersAndDiffer) {
    const auto first = ProofKey::randomToken();
    const auto second = ProofKey::randomToken();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto& token : {*first, *second}) {
        EXPECT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
    }
    // Padding is dropped; the URL-safe letters replace "+" and "/".
    EXPECT_EQ(ProofKey::urlSafeBase64("\xfb\xff"), "-_8");
    EXPECT_EQ(ProofKey::urlSafeBase64("a"), "YQ");
}

TEST(IncludedAIUsageLimit, theMessageNamesTheResetThatApplies) {
    // Fixes the process locale and the time zone: the interface locale passed in writes the
    // date whatever the process locale is.
    ScopedLocale fixed("en_US", "Europe/Berlin");
    const std::string renew = "Your allowance will renew automatically. Recording and transcription still work.";
    struct Case {
        const char* name;
        std::optional<std::string> reason;
        const char* daily;
        const char* monthly;
        std::string locale;
        std::string expected;
    };
    const Case cases[] = {
        {"no reason: the daily reset", std::nullopt, "2026-11-05T00:00:00Z", "2026-12-01T00:00:00Z", "en_US",
         "Available again Nov 5, 2026, 1:00\u202fAM. Recording and transcription still work."},
        {"a daily limit", "daily_limit", "2026-11-05T00:00:00.250Z", "2026-12-01T00:00:00Z", "en_US",
         "Available again Nov 5, 2026, 1:00\u202fAM. Recording and transcription still work."},
        {"the monthly limit", "monthly_limit", "2026-11-05T00:00:00Z", "2026-12-01T09:30:00Z", "en_US",
         "Available again Dec 1, 2026, 10:30\u202fAM. Recording and transcription still work."},
        {"a Spanish interface writes the date its way", "daily_limit", "2026-11-05T00:00:00Z",
         "2026-12-01T00:00:00Z", "es_ES", "Available again 5 nov 2026, 1:00. Recording and transcription still work."},
        {"the global limit reads the monthly reset even when it is unreadable", "global_limit",
         "2026-11-05T00:00:00Z", "soon", "en_US", renew},
        {"an unreadable daily reset", std::nullopt, "tomorrow", "2026-12-01T00:00:00Z", "en_US", renew},
        {"the service is down", "ai_unavailable", "2026-11-05T00:00:00Z", "2026-12-01T00:00:00Z", "en_US",
         "Tovrin AI is temporarily unavailable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IncludedAIUsage usage{false, c.reason, {60, 60, c.daily}, {1, 2, c.monthly}};
        EXPECT_EQ(usage.limitMessage(c.locale), c.expected);
    }
}

} // namespace
} // namespace tovrin
