#pragma once

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// The online calendar providers, in the order the program walks them.
enum class CalendarProvider { google, outlook };

namespace CalendarProviders {

inline constexpr std::array all{CalendarProvider::google, CalendarProvider::outlook};

// "google" or "outlook": the Keychain account and the key of the settings file.
std::string_view rawValue(CalendarProvider provider);
// "Google Calendar" or "Outlook".
std::string_view name(CalendarProvider provider);

// The OAuth endpoints, on the providers' published hosts; tests move them to a loopback
// server through TOVRIN_GOOGLE_OAUTH_URL and TOVRIN_MICROSOFT_LOGIN_URL.
std::string authorizationEndpoint(CalendarProvider provider,
                                  const Paths::Environment& environment = Paths::processEnvironment);
std::string tokenEndpoint(CalendarProvider provider,
                          const Paths::Environment& environment = Paths::processEnvironment);
// Where a token is revoked when the user forgets an account; none for a provider that
// offers no such endpoint (Microsoft's identity platform).
std::optional<std::string> revocationEndpoint(CalendarProvider provider,
                                              const Paths::Environment& environment = Paths::processEnvironment);
// The scopes asked for, in order, and the further parameters of the authorization request.
std::vector<std::string> scopes(CalendarProvider provider);
std::map<std::string, std::string> authorizationParameters(CalendarProvider provider);

} // namespace CalendarProviders

// A failure of the calendar connections; `what()` is the text the user sees.
class CalendarConnectionError final : public std::runtime_error {
public:
    enum class Case { configuration, cancelled, signIn, reconnect, keychain, response, pagination };

    explicit CalendarConnectionError(Case errorCase);
    Case errorCase() const { return m_case; }
    static std::string text(Case errorCase);

private:
    Case m_case;
};

} // namespace tovrin
