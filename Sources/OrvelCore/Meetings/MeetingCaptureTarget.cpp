#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"

#include <algorithm>
#include <array>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"

namespace tovrin {
namespace {

using Window = MeetingCaptureTarget::Window;

constexpr std::array<std::string_view, 5> tabPrefixes{"chat |", "calendar |", "calendario |", "activity |",
                                                      "actividad |"};
constexpr std::array<std::string_view, 2> applicationOnlyExclusions{"teams and channels", "equipos y canales"};
constexpr std::array<std::string_view, 6> applicationCallWords{"meeting", "reunión", "pre-join",
                                                               "prejoin", "call |",  "llamada |"};
constexpr std::array<std::string_view, 7> browserExclusions{
    "join conversation", "join your",      "launch meeting",          "download",
    "sign in",           "iniciar sesión", "unirse a la conversación",
};
constexpr std::array<std::string_view, 4> browserCallWords{"meeting", "reunión", "pre-join", "prejoin"};
constexpr std::string_view teamsSuffix = " | microsoft teams";

template <std::size_t Count>
bool startsWithAny(std::string_view text, const std::array<std::string_view, Count>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

template <std::size_t Count>
bool containsAny(std::string_view text, const std::array<std::string_view, Count>& parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

bool isHostOrSubdomain(const std::string& host, std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

std::optional<std::string> serviceOf(const Window& window) {
    return MeetingApp::name(window.bundleID, {window.title}, std::nullopt);
}

bool existedBefore(const Window& window, const std::vector<Window>& before, bool compareTitle) {
    return std::any_of(before.begin(), before.end(), [&](const Window& old) {
        return old.id == window.id && old.bundleID == window.bundleID && (!compareTitle || old.title == window.title);
    });
}

} // namespace

bool MeetingCaptureTarget::isCallWindow(std::string_view bundleID, std::string_view title, double area) {
    if (area < smallestArea) return false;
    const auto service = MeetingApp::name(bundleID, {std::string(title)}, std::nullopt);
    if (!service) return false;
    const std::string lower = Unicode::lowercased(title);
    if (lower.empty()) return false;
    if (MeetingApp::isBrowser(bundleID)) {
        if (containsAny(lower, browserExclusions)) return false;
        if (*service == "Google Meet")
            return lower.starts_with("meet - ") || lower.find("meet.google.com/") != std::string::npos;
        if (lower.find(teamsSuffix) != std::string::npos) return true;
        return containsAny(lower, browserCallWords);
    }
    if (startsWithAny(lower, tabPrefixes) || startsWithAny(lower, applicationOnlyExclusions)) return false;
    if (lower.ends_with(teamsSuffix)) return true;
    return containsAny(lower, applicationCallWords);
}

std::optional<Window> MeetingCaptureTarget::choose(const std::string& app, const std::string& title,
                                                   const std::vector<Window>& before,
                                                   const std::vector<Window>& windows, bool nativeOnly) {
    std::vector<Window> candidates;
    for (const Window& window : windows) {
        if (window.area < smallestArea || serviceOf(window) != app) continue;
        if (nativeOnly && MeetingApp::isBrowser(window.bundleID)) continue;
        candidates.push_back(window);
    }

    const auto isTab = [](const Window& window) { return startsWithAny(Unicode::lowercased(window.title), tabPrefixes); };
    const auto looksLikeCall = [](const Window& window) {
        return isCallWindow(window.bundleID, window.title, window.area);
    };

    const std::string wanted = Unicode::lowercased(trimmed(title));
    if (!wanted.empty()) {
        std::vector<Window> matches;
        for (const Window& window : candidates) {
            if (Unicode::lowercased(window.title).find(wanted) == std::string::npos || isTab(window)) continue;
            if (MeetingApp::isBrowser(window.bundleID) && !looksLikeCall(window)) continue;
            matches.push_back(window);
        }
        if (matches.size() == 1) return matches.front();
    }

    std::vector<Window> byLook;
    for (const Window& window : candidates) {
        if (isTab(window)) continue;
        const bool qualifies = MeetingApp::isBrowser(window.bundleID)
                                   ? looksLikeCall(window)
                                   : looksLikeCall(window) || !existedBefore(window, before, false);
        if (qualifies && !existedBefore(window, before, true)) byLook.push_back(window);
    }
    if (byLook.size() == 1) return byLook.front();
    return std::nullopt;
}

std::optional<std::string> MeetingCaptureTarget::serviceName(std::string_view url) {
    const auto parts = Endpoints::parse(url);
    if (!parts || parts->scheme != "https") return std::nullopt;
    const std::string& host = parts->host;
    if (host == "meet.google.com") return "Google Meet";
    if (host == "teams.microsoft.com" || host == "teams.live.com" || host == "teams.cloud.microsoft") return "Teams";
    if (isHostOrSubdomain(host, "zoom.us")) return "Zoom";
    if (isHostOrSubdomain(host, "webex.com")) return "Webex";
    return std::nullopt;
}

} // namespace tovrin
