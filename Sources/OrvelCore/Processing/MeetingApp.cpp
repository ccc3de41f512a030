#include "OrvelCore/Processing/MeetingApp.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A call application: its service name and its identities, the macOS bundle identifiers
// first, then the Linux desktop-file ids and window classes (lower case).
struct CallApp {
    std::string_view service;
    std::array<std::string_view, 6> identities;
};

constexpr std::array callApps{
    CallApp{"Teams",
            {"com.microsoft.teams", "com.microsoft.teams2", "teams-for-linux", "microsoft teams - preview", "teams",
             "com.github.ismaelmartinez.teams_for_linux"}},
    CallApp{"Zoom", {"us.zoom.xos", "zoom", "zoom.us", "us.zoom.zoom", "", ""}},
    CallApp{"Webex", {"com.cisco.webexmeetingsapp", "com.webex.meetingmanager", "webex", "ciscocollabhost", "", ""}},
    CallApp{"FaceTime", {"com.apple.facetime", "", "", "", "", ""}},
    CallApp{"Slack", {"com.tinyspeck.slackmacgap", "slack", "com.slack.slack", "", "", ""}},
    CallApp{"Discord", {"com.hnc.discord", "discord", "com.discordapp.discord", "", "", ""}},
    CallApp{"Whereby", {"com.whereby.app", "", "", "", "", ""}},
    CallApp{"Around", {"com.around.around", "", "", "", "", ""}},
};

// Browsers by Linux identity (desktop-file ids and window classes, lower case).
constexpr std::array<std::string_view, 16> linuxBrowsers{
    "firefox",
    "firefox-esr",
    "org.mozilla.firefox",
    "google-chrome",
    "google-chrome-beta",
    "chromium",
    "chromium-browser",
    "org.chromium.chromium",
    "microsoft-edge",
    "brave-browser",
    "com.brave.browser",
    "vivaldi-stable",
    "opera",
    "epiphany",
    "org.gnome.epiphany",
    "navigator",
};

// The services a browser window can show, by the words of its title or address.
std::optional<std::string> webService(std::string_view text) {
    const std::string lower = asciiLowercased(text);
    if (contains(lower, "meet.google.com") || contains(lower, "google meet") || lower.starts_with("meet - "))
        return "Google Meet";
    if (contains(lower, "teams.microsoft.com") || contains(lower, "teams.live.com") ||
        contains(lower, "microsoft teams"))
        return "Teams";
    if (contains(lower, "zoom.us") || contains(lower, "zoom meeting") || contains(lower, "zoom workplace"))
        return "Zoom";
    if (contains(lower, "webex.com") || contains(lower, "webex")) return "Webex";
    return std::nullopt;
}

} // namespace

const std::set<std::string>& MeetingApp::browsers() {
    static const std::set<std::string> identifiers{
        "com.apple.Safari",       "com.apple.SafariTechnologyPreview", "com.google.Chrome",
        "com.google.Chrome.beta", "com.google.Chrome.canary",          "com.microsoft.edgemac",
        "org.mozilla.firefox",    "company.thebrowser.Browser",        "company.thebrowser.dia",
        "com.brave.Browser",      "com.operasoftware.Opera",           "com.vivaldi.Vivaldi",
        "com.kagi.kagimacOS",
    };
    return identifiers;
}

bool MeetingApp::isBrowser(std::string_view identity) {
    const std::string lower = asciiLowercased(identity);
    for (const auto& identifier : browsers())
        if (asciiLowercased(identifier) == lower) return true;
    return std::find(linuxBrowsers.begin(), linuxBrowsers.end(), lower) != linuxBrowsers.end();
}

bool MeetingApp::isChromeWebApp(std::string_view identity) {
    const std::string lower = asciiLowercased(identity);
    return lower.starts_with("com.google.chrome.app.") || lower.starts_with("crx_");
}

std::vector<std::string> MeetingApp::identities(std::string_view identity) {
    std::vector<std::string> result{std::string(identity)};
    const std::string lower = asciiLowercased(identity);
    for (const auto& app : callApps) {
        const bool known = std::any_of(app.identities.begin(), app.identities.end(),
                                       [&](std::string_view each) { return !each.empty() && each == lower; });
        if (!known) continue;
        for (const auto each : app.identities)
            if (!each.empty() && each != lower) result.emplace_back(each);
    }
    return result;
}

std::optional<std::string> MeetingApp::name(std::string_view identity, const std::vector<std::string>& titles,
                                            std::string_view text) {
    const std::string lower = asciiLowercased(identity);
    if (lower.empty()) return std::nullopt;
    for (const auto& app : callApps)
        for (const auto known : app.identities)
            if (!known.empty() && known == lower) return std::string(app.service);
    if (lower.starts_with("com.microsoft.teams")) return "Teams";
    if (lower.starts_with("us.zoom")) return "Zoom";
    if (!isBrowser(lower) && !isChromeWebApp(lower)) return std::nullopt;
    for (const auto& title : titles)
        if (auto service = webService(title)) return service;
    return webService(text);
}

std::optional<std::string> MeetingApp::meetingName(const RecordingInfo& info) {
    if (info.meeting) return info.meeting;
    if (info.kind == RecordingInfo::Kind::audio) return std::nullopt;
    return name(info.sourceBundleID.value_or(""), {}, info.source.value_or(""));
}

} // namespace tovrin
