#include "OrvelCore/Processing/MeetingApp.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "OrvelCore/Foundation/CallApplications.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr std::string_view chromeWebAppPrefix = "com.google.Chrome.app.";
constexpr std::string_view chromeWebAppClassPrefix = "crx_";

// The meeting applications named by their identity alone.
const std::map<std::string, std::string, std::less<>>& bundleNames() {
    static const std::map<std::string, std::string, std::less<>> names{
        {"com.microsoft.teams2", "Teams"},      {"com.microsoft.teams", "Teams"},
        {"us.zoom.xos", "Zoom"},                {"com.apple.FaceTime", "FaceTime"},
        {"com.hnc.Discord", "Discord"},         {"Cisco-Systems.Spark", "Webex"},
        {"com.webex.meetingmanager", "Webex"},  {"com.cisco.webexmeetingsapp", "Webex"},
        {"com.whereby.app", "Whereby"},
    };
    return names;
}

// Applications that hold a meeting only while a window title says so.
constexpr std::string_view slackBundleID = "com.tinyspeck.slackmacgap";

constexpr std::array<MeetingApp::Pattern, 14> patternRows{{
    {"google meet", "Google Meet"},
    {"meet.google.com", "Google Meet"},
    {"meet - ", "Google Meet"},
    {"microsoft teams", "Teams"},
    {"teams.microsoft.com", "Teams"},
    {"teams.live.com", "Teams"},
    {"zoom meeting", "Zoom"},
    {"zoom.us", "Zoom"},
    {"zoom workplace", "Zoom"},
    {"webex", "Webex"},
    {"whereby", "Whereby"},
    {"huddle", "Slack"},
    {"facetime", "FaceTime"},
    {"discord", "Discord"},
}};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::optional<std::string> firstPattern(std::string_view lowered) {
    for (const auto& each : patternRows)
        if (contains(lowered, each.pattern)) return std::string(each.name);
    return std::nullopt;
}

} // namespace

std::span<const MeetingApp::Pattern> MeetingApp::patterns() {
    return patternRows;
}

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

std::string MeetingApp::bundleID(std::string_view identity) {
    if (asciiLowercased(identity.substr(0, chromeWebAppClassPrefix.size())) == chromeWebAppClassPrefix &&
        identity.size() > chromeWebAppClassPrefix.size())
        return std::string(chromeWebAppPrefix) + std::string(identity.substr(chromeWebAppClassPrefix.size()));
    if (const auto* found = CallApplications::find(identity)) return std::string(found->bundleID);
    return std::string(identity);
}

bool MeetingApp::isChromeWebApp(std::string_view identity) {
    return bundleID(identity).starts_with(chromeWebAppPrefix);
}

bool MeetingApp::isBrowser(std::string_view identity) {
    const std::string bundle = bundleID(identity);
    return browsers().contains(bundle) || bundle.starts_with(chromeWebAppPrefix);
}

std::vector<std::string> MeetingApp::identities(std::string_view identity) {
    std::vector<std::string> result{std::string(identity)};
    const auto* found = CallApplications::find(identity);
    if (!found) return result;
    // Kept in their own letter case: desktop files are found by their exact names.
    const auto add = [&](std::string_view each) {
        if (!each.empty() && std::find(result.begin(), result.end(), each) == result.end()) result.emplace_back(each);
    };
    add(found->bundleID);
    for (const std::string_view name : found->linuxIdentities)
        add(name);
    return result;
}

std::optional<std::string> MeetingApp::name(std::optional<std::string_view> identity,
                                            const std::vector<std::string>& titles,
                                            std::optional<std::string_view> url) {
    const std::optional<std::string> bundle = identity ? std::optional(bundleID(*identity)) : std::nullopt;
    if (bundle) {
        const auto known = bundleNames().find(*bundle);
        if (known != bundleNames().end()) return known->second;
    }
    std::vector<std::string> lowered;
    for (const std::string& title : titles)
        lowered.push_back(Unicode::lowercased(title));
    if (bundle == slackBundleID) {
        const bool huddle = std::any_of(lowered.begin(), lowered.end(),
                                        [](const std::string& title) { return contains(title, "huddle"); });
        return huddle ? std::optional<std::string>("Slack") : std::nullopt;
    }
    if (url)
        if (auto service = firstPattern(Unicode::lowercased(*url))) return service;
    if (bundle && (browsers().contains(*bundle) || bundle->starts_with(chromeWebAppPrefix)))
        for (const std::string& title : lowered)
            if (auto service = firstPattern(title)) return service;
    return std::nullopt;
}

std::optional<std::string> MeetingApp::meetingName(const RecordingInfo& info) {
    if (info.meeting) return info.meeting;
    if (info.kind == RecordingInfo::Kind::audio) return std::nullopt;
    return name(info.sourceBundleID, {}, info.source);
}

} // namespace tovrin
