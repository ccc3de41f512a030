#include "OrvelCore/SettingsFile/TeamSettings.hpp"

#include <algorithm>
#include <cctype>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
using namespace Unicode;

TeamSettings TeamSettings::fromJson(const Json& object) {
    TeamSettings settings;
    json::read(object, "endpoint", settings.endpoint);
    json::read(object, "region", settings.region);
    json::read(object, "bucket", settings.bucket);
    json::read(object, "prefix", settings.prefix);
    json::read(object, "memberName", settings.memberName);
    std::optional<bool> uploadAll;
    json::read(object, "uploadAll", uploadAll);
    settings.uploadAll = uploadAll.value_or(false);
    json::read(object, "service", settings.service);
    json::read(object, "workspaceID", settings.workspaceID);
    json::read(object, "workspaceName", settings.workspaceName);
    json::read(object, "hostedMemberName", settings.hostedMemberName);
    json::read(object, "memberSlug", settings.memberSlug);
    json::read(object, "role", settings.role);
    json::read(object, "joinLinks", settings.joinLinks);
    json::read(object, "plans", settings.plans);
    json::read(object, "folderSuffix", settings.folderSuffix);

    // The marker's value is never kept, only whether the file had it. Sections written before
    // the marker existed shared everything whenever a bucket was configured.
    std::optional<bool> optIn;
    json::read(object, "uploadAllOptIn", optIn);
    if (!optIn) {
        settings.uploadAll = !settings.endpoint.empty() && !settings.bucket.empty() && uploadAll.value_or(true);
    }
    settings.uploadAllOptIn = true;
    return settings;
}

Json TeamSettings::toJson() const {
    return {
        {"endpoint", endpoint},
        {"region", region},
        {"bucket", bucket},
        {"prefix", prefix},
        {"memberName", memberName},
        {"uploadAll", uploadAll},
        {"uploadAllOptIn", true},
        {"service", service},
        {"workspaceID", workspaceID},
        {"workspaceName", workspaceName},
        {"hostedMemberName", hostedMemberName},
        {"memberSlug", memberSlug},
        {"role", role},
        {"joinLinks", joinLinks},
        {"plans", plans},
        {"folderSuffix", folderSuffix},
    };
}

bool TeamSettings::operator==(const TeamSettings& other) const {
    return canonicallyEqual(endpoint, other.endpoint) && canonicallyEqual(region, other.region) &&
           canonicallyEqual(bucket, other.bucket) && canonicallyEqual(prefix, other.prefix) &&
           canonicallyEqual(memberName, other.memberName) && uploadAll == other.uploadAll &&
           uploadAllOptIn == other.uploadAllOptIn && canonicallyEqual(service, other.service) &&
           canonicallyEqual(workspaceID, other.workspaceID) && canonicallyEqual(workspaceName, other.workspaceName) &&
           canonicallyEqual(hostedMemberName, other.hostedMemberName) &&
           canonicallyEqual(memberSlug, other.memberSlug) && canonicallyEqual(role, other.role) &&
           joinLinks == other.joinLinks && plans == other.plans && folderSuffix == other.folderSuffix;
}

bool TeamSettings::hasFolderSuffix() const {
    if (folderSuffix.size() < 4 || folderSuffix.size() > 16) return false;
    return std::all_of(folderSuffix.begin(), folderSuffix.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::optional<std::string> TeamSettings::effectiveMemberName(const std::optional<std::string>& accountName) const {
    const std::string hosted = trimmed(hostedMemberName);
    if (!workspaceID.empty() && !hosted.empty()) return hosted;
    const std::string member = trimmed(memberName);
    if (!member.empty()) return member;
    if (accountName && !trimmed(*accountName).empty()) return trimmed(*accountName);
    return std::nullopt;
}

std::string TeamSettings::serviceURL() const {
    const std::string trimmedService = trimmedSpacesAndTabs(service);
    // A service the session token would reach in clear counts as no address at all.
    if (!trimmedService.empty() && Endpoints::parse(trimmedService) && Endpoints::isPermitted(trimmedService))
        return trimmedService;
    return Endpoints::hostedService();
}

std::string TeamSettings::effectiveRegion() const {
    if (!region.empty()) return region;
    static constexpr std::string_view spacesSuffix = ".digitaloceanspaces.com";
    const auto url = Endpoints::parse(endpoint);
    const std::string host = url ? url->host : "";
    if (!host.ends_with(spacesSuffix)) return "us-east-1";
    const auto labels = nonEmptyPieces(host, ".");
    return labels.empty() ? "us-east-1" : labels.front();
}

std::string TeamSettings::slug(std::string_view name) {
    std::string mapped;
    for (const std::string& character : characters(lowercased(folded(name)))) {
        const bool asciiLetter = character.size() == 1 && std::isalpha(static_cast<unsigned char>(character[0]));
        if (asciiLetter || isNumber(firstCodePoint(character)))
            mapped += character;
        else
            mapped += '-';
    }
    const std::string result = joined(nonEmptyPieces(mapped, "-"), "-");
    return result.empty() ? "me" : result;
}

} // namespace tovrin
