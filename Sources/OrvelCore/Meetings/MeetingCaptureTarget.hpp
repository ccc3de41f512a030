#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Which window of a meeting to record.
namespace MeetingCaptureTarget {

struct Window {
    std::uint32_t id = 0;
    std::string bundleID; // the owning application's identity
    std::string title;
    double area = 0; // width times height
    bool operator==(const Window&) const = default;
};

// The web meeting service of an https link, by its host: "Google Meet", "Teams", "Zoom" (and
// its subdomains) or "Webex" (and its subdomains); none for another scheme or host.
std::optional<std::string> serviceName(std::string_view url);

// The meeting's window among `windows`: a window of the service that was not there `before`
// (or, failing that, any of the service), whose title holds the meeting's title when one
// does, the largest otherwise. With `appInstalled`, the service's own application is
// preferred to a browser tab. None when no window belongs to the service.
std::optional<Window> choose(const std::string& service, const std::string& title, const std::vector<Window>& before,
                             const std::vector<Window>& windows, bool appInstalled);

} // namespace MeetingCaptureTarget
} // namespace tovrin
