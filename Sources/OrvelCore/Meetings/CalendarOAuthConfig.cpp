#include "OrvelCore/Meetings/CalendarOAuthConfig.hpp"

#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

using Client = CalendarOAuthConfig::Client;

constexpr std::uintmax_t largestSettingsFile = 1 << 20;

std::optional<Client> clientFrom(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (!found->is_object()) throw std::invalid_argument("not an object");
    const auto id = found->find("clientID");
    if (id == found->end() || !id->is_string()) throw std::invalid_argument("no client id");
    Client client{id->get<std::string>(), std::nullopt};
    if (const auto secret = found->find("clientSecret"); secret != found->end()) {
        if (!secret->is_string()) throw std::invalid_argument("not a string");
        client.clientSecret = secret->get<std::string>();
    }
    return client;
}

std::optional<CalendarOAuthConfig> readSettings(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
        if (std::filesystem::file_size(*path, error) > largestSettingsFile || error) return std::nullopt;
        const auto text = readFile(*path);
        if (!text) return std::nullopt;
        const Json json = json::parse(*text);
        if (!json.is_object()) return std::nullopt;
        return CalendarOAuthConfig{clientFrom(json, "google"), clientFrom(json, "outlook")};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool isBlank(const std::string& text) {
    return trimmed(text).empty();
}

} // namespace

std::optional<std::filesystem::path> CalendarOAuthConfig::resourceURL() {
    const auto prefix = AppBundle::url();
    if (!prefix) return std::nullopt;
    return *prefix / "share/tovrin/CalendarOAuth.json";
}

std::filesystem::path CalendarOAuthConfig::configFileURL() {
    return AppLaunch::configFolderInUse() / "calendar-oauth.json";
}

std::optional<CalendarOAuthConfig> CalendarOAuthConfig::load(const std::optional<std::filesystem::path>& resource,
                                                             const std::optional<std::filesystem::path>& file) {
    const auto packaged = readSettings(resource);
    const auto own = readSettings(file);
    if (!packaged && !own) return std::nullopt;
    const CalendarOAuthConfig none;
    const CalendarOAuthConfig& fallback = packaged ? *packaged : none;
    const CalendarOAuthConfig& preferred = own ? *own : none;
    return CalendarOAuthConfig{choose(preferred.google, fallback.google), choose(preferred.outlook, fallback.outlook)};
}

std::optional<Client> CalendarOAuthConfig::choose(const std::optional<Client>& preferred,
                                                  const std::optional<Client>& fallback) {
    if (preferred && !isBlank(preferred->clientID)) {
        if (!fallback || fallback->clientID != preferred->clientID) return preferred;
        if (preferred->clientSecret && !preferred->clientSecret->empty()) return preferred;
        return Client{preferred->clientID, fallback->clientSecret};
    }
    if (fallback && !isBlank(fallback->clientID)) return fallback;
    return std::nullopt;
}

} // namespace tovrin
