#include "OrvelCore/Meetings/CalendarProvider.hpp"

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

constexpr std::string_view googleAccounts = "https://accounts.google.com";
constexpr std::string_view googleTokens = "https://oauth2.googleapis.com";
constexpr std::string_view microsoftLogin = "https://login.microsoftonline.com";

} // namespace

std::string_view CalendarProviders::rawValue(CalendarProvider provider) {
    switch (provider) {
    case CalendarProvider::google: return "google";
    case CalendarProvider::outlook: return "outlook";
    }
    return "google";
}

std::string_view CalendarProviders::name(CalendarProvider provider) {
    switch (provider) {
    case CalendarProvider::google: return "Google Calendar";
    case CalendarProvider::outlook: return "Outlook";
    }
    return "Google Calendar";
}

// One override moves both of Google's hosts, so that a test server plays the whole provider.
std::string CalendarProviders::authorizationEndpoint(CalendarProvider provider,
                                                     const Paths::Environment& environment) {
    switch (provider) {
    case CalendarProvider::google:
        return Endpoints::resolve("GOOGLE_OAUTH", googleAccounts, environment) + "/o/oauth2/v2/auth";
    case CalendarProvider::outlook:
        return Endpoints::resolve("MICROSOFT_LOGIN", microsoftLogin, environment) + "/common/oauth2/v2.0/authorize";
    }
    return {};
}

std::string CalendarProviders::tokenEndpoint(CalendarProvider provider, const Paths::Environment& environment) {
    switch (provider) {
    case CalendarProvider::google: return Endpoints::resolve("GOOGLE_OAUTH", googleTokens, environment) + "/token";
    case CalendarProvider::outlook:
        return Endpoints::resolve("MICROSOFT_LOGIN", microsoftLogin, environment) + "/common/oauth2/v2.0/token";
    }
    return {};
}

std::optional<std::string> CalendarProviders::revocationEndpoint(CalendarProvider provider,
                                                                 const Paths::Environment& environment) {
    if (provider != CalendarProvider::google) return std::nullopt;
    return Endpoints::resolve("GOOGLE_OAUTH", googleTokens, environment) + "/revoke";
}

std::vector<std::string> CalendarProviders::scopes(CalendarProvider provider) {
    switch (provider) {
    case CalendarProvider::google:
        return {"https://www.googleapis.com/auth/calendar.events.readonly",
                "https://www.googleapis.com/auth/calendar.calendarlist.readonly"};
    case CalendarProvider::outlook: return {"https://graph.microsoft.com/Calendars.Read", "offline_access"};
    }
    return {};
}

std::map<std::string, std::string> CalendarProviders::authorizationParameters(CalendarProvider provider) {
    switch (provider) {
    case CalendarProvider::google: return {{"access_type", "offline"}, {"prompt", "consent"}};
    case CalendarProvider::outlook: return {{"prompt", "select_account"}};
    }
    return {};
}

CalendarConnectionError::CalendarConnectionError(Case errorCase)
    : std::runtime_error(text(errorCase))
    , m_case(errorCase) {}

std::string CalendarConnectionError::text(Case errorCase) {
    switch (errorCase) {
    case Case::configuration: return localized("Calendar connection is not configured on this computer.");
    case Case::cancelled: return localized("Sign-in cancelled.");
    case Case::signIn: return localized("Could not sign in. Try again.");
    case Case::reconnect: return localized("Reconnect your calendar account.");
    case Case::keychain: return localized("Could not save the calendar account in the keyring.");
    case Case::response: return localized("Could not load meetings. Try refreshing.");
    case Case::pagination: return localized("Could not load the complete calendar. Try refreshing.");
    }
    return localized("Could not load meetings. Try refreshing.");
}

} // namespace tovrin
