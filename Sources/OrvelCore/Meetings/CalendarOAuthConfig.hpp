#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "OrvelCore/Meetings/CalendarProvider.hpp"

namespace tovrin {

// The OAuth client settings of the calendar providers. The program holds no client id or
// secret of its own: a packager puts "CalendarOAuth.json" under share/tovrin/, and a user may
// put "calendar-oauth.json" in the config folder, which wins. A secret goes only into token
// requests.
struct CalendarOAuthConfig {
    struct Client {
        std::string clientID;
        std::optional<std::string> clientSecret;
        bool operator==(const Client&) const = default;
    };

    std::optional<Client> google;
    std::optional<Client> outlook;

    const std::optional<Client>& client(CalendarProvider provider) const {
        return provider == CalendarProvider::google ? google : outlook;
    }

    // The packaged file of an installed program; none for a program run from its build folder.
    static std::optional<std::filesystem::path> resourceURL();
    // "calendar-oauth.json" in the config folder in use (the file may be missing).
    static std::filesystem::path configFileURL();

    // The settings from both files, the config folder's client preferred for each provider.
    // A file that is missing or unreadable, or any of whose values has the wrong type, counts
    // as absent; none when both are. Never fails, writes nothing.
    static std::optional<CalendarOAuthConfig> load(const std::optional<std::filesystem::path>& resource,
                                                   const std::optional<std::filesystem::path>& file);

    // `preferred` when its id is not blank (with the fallback's secret when both name the same
    // id and it has none), else `fallback` when its id is not blank, else none.
    static std::optional<Client> choose(const std::optional<Client>& preferred, const std::optional<Client>& fallback);

    bool operator==(const CalendarOAuthConfig&) const = default;
};

} // namespace tovrin
