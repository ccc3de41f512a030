#include "OrvelCore/Foundation/CallApplications.hpp"

#include <algorithm>
#include <cctype>

namespace tovrin::CallApplications {
namespace {

bool equalIgnoringASCIICase(std::string_view left, std::string_view right) {
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::span<const Entry> entries() {
    // Built once, on first use; a function-local static is safe against concurrent first calls.
    static const std::vector<Entry> table = {
        {"com.microsoft.teams", {"teams", "teams.desktop", "Microsoft Teams - Preview"}},
        {"com.microsoft.teams2",
         {"teams-for-linux", "teams-for-linux.desktop", "com.github.IsmaelMartinez.teams_for_linux"}},
        {"us.zoom.xos", {"zoom", "Zoom.desktop", "us.zoom.Zoom", "us.zoom.Zoom.desktop"}},
        {"com.cisco.webexmeetingsapp", {"webex", "webex.desktop", "CiscoCollabHost"}},
        {"com.webex.meetingmanager", {"com.cisco.webex", "webexmeetings"}},
        {"com.apple.FaceTime", {}},
        {"com.tinyspeck.slackmacgap", {"slack", "slack.desktop", "com.slack.Slack", "com.slack.Slack.desktop"}},
        {"com.hnc.Discord", {"discord", "discord.desktop", "com.discordapp.Discord", "com.discordapp.Discord.desktop"}},
        {"com.whereby.app", {"whereby", "whereby.desktop"}},
        {"com.around.Around", {"around", "around.desktop"}},
    };
    return table;
}

std::optional<std::string> bundleID(std::string_view identity) {
    for (const Entry& entry : entries()) {
        if (identity == entry.bundleID) return std::string(entry.bundleID);
    }
    // The Linux names come before the families: Zoom's Flatpak id "us.zoom.Zoom" is Zoom
    // itself, not another member of the family.
    for (const Entry& entry : entries()) {
        for (const std::string_view linuxIdentity : entry.linuxIdentities) {
            if (equalIgnoringASCIICase(identity, linuxIdentity)) return std::string(entry.bundleID);
        }
    }
    if (identity.starts_with("com.microsoft.teams") || identity.starts_with("us.zoom")) return std::string(identity);
    return std::nullopt;
}

bool isCallApp(std::string_view identity) {
    return bundleID(identity).has_value();
}

} // namespace tovrin::CallApplications
