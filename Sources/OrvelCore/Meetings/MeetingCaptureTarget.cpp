#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"

namespace tovrin {
namespace {

bool isHostOrSubdomain(const std::string& host, std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

} // namespace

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

std::optional<MeetingCaptureTarget::Window>
MeetingCaptureTarget::choose(const std::string& service, const std::string& title, const std::vector<Window>& before,
                             const std::vector<Window>& windows, bool appInstalled) {
    std::vector<Window> ofService;
    for (const auto& window : windows) {
        if (MeetingApp::name(window.bundleID, {window.title}, "") == service) ofService.push_back(window);
    }
    if (ofService.empty()) return std::nullopt;

    std::vector<Window> fresh;
    for (const auto& window : ofService) {
        const bool existed =
            std::any_of(before.begin(), before.end(), [&](const Window& old) { return old.id == window.id; });
        if (!existed) fresh.push_back(window);
    }
    std::vector<Window> candidates = fresh.empty() ? ofService : fresh;
    if (appInstalled) {
        std::vector<Window> native;
        for (const auto& window : candidates)
            if (!MeetingApp::isBrowser(window.bundleID) && !MeetingApp::isChromeWebApp(window.bundleID))
                native.push_back(window);
        if (!native.empty()) candidates = native;
    }
    const std::string wanted = asciiLowercased(trimmed(title));
    if (!wanted.empty()) {
        std::vector<Window> titled;
        for (const auto& window : candidates)
            if (asciiLowercased(window.title).find(wanted) != std::string::npos) titled.push_back(window);
        if (!titled.empty()) candidates = titled;
    }
    return *std::max_element(candidates.begin(), candidates.end(),
                             [](const Window& a, const Window& b) { return a.area < b.area; });
}

} // namespace tovrin
