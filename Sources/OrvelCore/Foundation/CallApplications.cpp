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
        {"com.microsoft.teams", {"teams", "Microsoft Teams - Preview"}},
        {"com.microsoft.teams2", {"teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"}},
        {"us.zoom.xos", {"zoom", "Zoom", "us.zoom.Zoom", "zoom.us", "zoom.real"}},
        {"com.cisco.webexmeetingsapp", {"webex", "CiscoCollabHost"}},
        {"com.webex.meetingmanager", {"com.cisco.webex", "webexmeetings"}},
        {"com.apple.FaceTime", {}},
        {"com.tinyspeck.slackmacgap", {"slack", "com.slack.Slack"}},
        {"com.hnc.Discord", {"discord", "com.discordapp.Discord"}},
        {"com.whereby.app", {"whereby"}},
        {"com.around.Around", {"around"}},
        {"Cisco-Systems.Spark", {}},
        {"com.google.Chrome", {"google-chrome", "chrome", "chromium", "chromium-browser", "org.chromium.Chromium"}, false},
        {"com.google.Chrome.beta", {"google-chrome-beta"}, false},
        {"com.google.Chrome.canary", {"google-chrome-unstable"}, false},
        {"com.microsoft.edgemac", {"microsoft-edge", "microsoft-edge-stable"}, false},
        {"org.mozilla.firefox", {"firefox", "firefox-esr", "firefox-bin", "Navigator"}, false},
        {"com.brave.Browser", {"brave-browser", "brave-browser-stable"}, false},
        {"com.operasoftware.Opera", {"opera"}, false},
        {"com.vivaldi.Vivaldi", {"vivaldi", "vivaldi-stable"}, false},
    };
    return table;
}

const Entry* find(std::string_view identity) {
    if (identity.empty()) return nullptr;
    for (const Entry& entry : entries())
        if (equalIgnoringASCIICase(identity, entry.bundleID)) return &entry;
    std::string_view name = identity;
    if (name.ends_with(".desktop")) name.remove_suffix(8);
    for (const Entry& entry : entries())
        for (const std::string_view linuxIdentity : entry.linuxIdentities)
            if (equalIgnoringASCIICase(name, linuxIdentity)) return &entry;
    return nullptr;
}

std::optional<std::string> bundleID(std::string_view identity) {
    // The rows come before the families: Zoom's Flatpak id "us.zoom.Zoom" is Zoom itself, not
    // another member of the family.
    if (const Entry* entry = find(identity)) {
        if (entry->call) return std::string(entry->bundleID);
        return std::nullopt;
    }
    if (identity.starts_with("com.microsoft.teams") || identity.starts_with("us.zoom")) return std::string(identity);
    return std::nullopt;
}

bool isCallApp(std::string_view identity) {
    return bundleID(identity).has_value();
}

} // namespace tovrin::CallApplications
