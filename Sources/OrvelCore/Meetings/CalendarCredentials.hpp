#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"

namespace tovrin {

class Keychain;

// The OAuth authorization of one calendar account as the program keeps it: the tokens and
// where to refresh them. The client secret is never part of it.
struct CalendarAuthState {
    std::string clientID;
    std::string tokenEndpoint;
    std::string accessToken;
    std::string refreshToken;
    std::optional<double> expiresAt; // seconds since 1970
    std::string scope;

    // Holds a usable authorization: a refresh token, or an access token.
    bool isAuthorized() const { return !refreshToken.empty() || !accessToken.empty(); }

    Json toJson() const;
    // None for anything but the form `toJson` writes.
    static std::optional<CalendarAuthState> fromJson(const Json& json);

    bool operator==(const CalendarAuthState&) const = default;
};

// A stored authorization and the account's label (its own address), when known.
struct StoredCalendarAccount {
    CalendarAuthState state;
    std::optional<std::string> label;
    bool operator==(const StoredCalendarAccount&) const = default;
};

// How the calendar connections reach stored authorizations: the keyring in the application,
// memory where nothing may be stored.
struct CalendarCredentialAccess {
    std::function<std::optional<StoredCalendarAccount>(CalendarProvider)> load;
    // Throws CalendarConnectionError (keychain) when the store refuses.
    std::function<void(const CalendarAuthState&, CalendarProvider, const std::optional<std::string>& label)> save;
    // Throws CalendarConnectionError (keychain) when the store refuses; no item is no error.
    std::function<void(CalendarProvider)> remove;
};

// The keyring items "com.kelvane.tovrin.calendar" / "google" and "outlook": a JSON object whose
// "auth" is the Base64 of the state's JSON and whose "label", when known, is the account label.
// An item is rewritten only when its content changes. Calls block on the keyring.
namespace CalendarCredentialStore {

inline constexpr std::string_view service = "com.kelvane.tovrin.calendar";

// None for a missing item, one that cannot be read, and one that does not decode.
std::optional<StoredCalendarAccount> load(Keychain& keychain, CalendarProvider provider);
void save(Keychain& keychain, const CalendarAuthState& state, CalendarProvider provider,
          const std::optional<std::string>& label);
void remove(Keychain& keychain, CalendarProvider provider);

CalendarCredentialAccess access(Keychain& keychain);

} // namespace CalendarCredentialStore

// Stored authorizations in memory only, for probes that must not touch the keyring.
class CalendarMemoryCredentials {
public:
    CalendarCredentialAccess access();
    std::map<CalendarProvider, StoredCalendarAccount> states;
};

} // namespace tovrin
