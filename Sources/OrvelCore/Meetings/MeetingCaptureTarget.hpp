#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Which window of a meeting to record: a meeting recording is scoped to the call window,
// never to a whole display chosen blindly. Pure functions over window descriptions.
namespace MeetingCaptureTarget {

struct Window {
    std::uint32_t id = 0;
    std::string bundleID; // the owning application's identity
    std::string title;    // empty when the window has none
    double area = 0;      // width times height
    bool operator==(const Window&) const = default;
};

// The smallest window area that may be a call window.
inline constexpr double smallestArea = 10'000;

// Whether a window of `bundleID` with this title and area shows a call: not a chat, calendar
// or activity tab of a call application, not a browser's join, download or sign-in page.
bool isCallWindow(std::string_view bundleID, std::string_view title, double area);

// The one window of the service `app` to record among `windows`: the only one whose title
// holds the meeting's title, else the only one that looks like a call (or is new since
// `before`) and was not already there with the same title. With `nativeOnly` browser windows
// are left out. None when no single window qualifies.
std::optional<Window> choose(const std::string& app, const std::string& title, const std::vector<Window>& before,
                             const std::vector<Window>& windows, bool nativeOnly);

// The web meeting service of an https link, by its host: "Google Meet", "Teams", "Zoom" (and
// its subdomains) or "Webex" (and its subdomains); none for another scheme or host.
std::optional<std::string> serviceName(std::string_view url);

} // namespace MeetingCaptureTarget
} // namespace tovrin
