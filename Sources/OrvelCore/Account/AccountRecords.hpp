#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Account/IncludedAIUsage.hpp"
#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// The account records the hosted service sends and the store keeps. Decoding is strict: a
// missing, null or mistyped key fails the whole body with DecodingError; keys a record does
// not know are ignored.

enum class AccountProvider { google, microsoft, apple };

inline constexpr std::array<AccountProvider, 3> allAccountProviders{AccountProvider::google, AccountProvider::microsoft,
                                                                    AccountProvider::apple};
std::string_view rawValue(AccountProvider provider);
// None for any text but the three raw values (compared case-sensitively).
std::optional<AccountProvider> accountProvider(std::string_view raw);

struct TovrinUser {
    std::string id;
    std::string name;
    std::string email;
    AccountProvider provider = AccountProvider::google;

    static TovrinUser fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const TovrinUser&) const = default;
};

// What the service offers now; fetched without a session.
struct AccountConfiguration {
    struct Providers {
        bool google = false;
        bool microsoft = false;
        bool apple = false; // absent or null reads as false
        bool offers(AccountProvider provider) const;
        bool operator==(const Providers&) const = default;
    };

    bool enabled = false;
    Providers providers;
    std::string model;

    static AccountConfiguration fromJson(const Json& object);
    Json toJson() const; // always writes all three providers
    bool operator==(const AccountConfiguration&) const = default;
};

// Saved beside the session token so that a restored token can be vouched for without the
// network. The token itself never enters it.
struct AccountSessionContext {
    TovrinUser user;
    std::string tokenHash;     // SHA-256 of the token, 64 lower-case hexadecimal digits
    std::int64_t expiresAt = 0; // whole seconds since 1970; over from that second on

    static AccountSessionContext fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const AccountSessionContext&) const = default;
};

// The request and reply bodies of the account endpoints, used by the store only.
namespace AccountBodies {

struct ExchangeResponse {
    std::string token;
    TovrinUser user;
    IncludedAIUsage usage;
    std::int64_t sessionExpiresAt = 0;
    static ExchangeResponse fromJson(const Json& object);
};

struct AccountResponse {
    TovrinUser user;
    IncludedAIUsage usage;
    std::string model;
    std::int64_t sessionExpiresAt = 0;
    static AccountResponse fromJson(const Json& object);
};

struct LogoutResponse {
    bool ok = false;
    static LogoutResponse fromJson(const Json& object);
};

// {"code": ..., "codeVerifier": ...}
std::string exchange(std::string_view code, std::string_view codeVerifier);
// The body of the logout request: "{}".
std::string emptyBody();

} // namespace AccountBodies

} // namespace tovrin
