#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

struct RecordingInfo;

// Which applications hold calls, and the one table of application identities. Records and
// settings name applications by their macOS bundle identifiers; on Linux an application is
// known by its desktop-file id or its X11 window class. Every area asks this table, never a list of
// its own: an identity given in either form is looked up case-insensitively.
namespace MeetingApp {

// The browsers' bundle identifiers.
const std::set<std::string>& browsers();

// True for a browser, by bundle identifier or Linux identity.
bool isBrowser(std::string_view identity);

// True for a Chrome web app ("com.google.Chrome.app." followed by the app's id, or the
// window class Chrome gives its web apps, "crx_" followed by the id).
bool isChromeWebApp(std::string_view identity);

// Every identity of the application known by `identity`: the identity itself, then the other
// identities the table lists for the same application (Linux desktop-file ids and window
// classes for a macOS bundle identifier, and the other way round).
std::vector<std::string> identities(std::string_view identity);

// The meeting service of an application: "Teams", "Zoom", "Webex", "FaceTime", "Slack",
// "Discord", "Whereby" or "Around" for a call application; for a browser, the service that
// the window titles or `text` (an address or an application name) name ("Google Meet",
// "Teams", "Zoom", "Webex"); none when the source is not a meeting.
std::optional<std::string> name(std::string_view identity, const std::vector<std::string>& titles,
                                std::string_view text);

// The meeting application a record came from: its `meeting` when set; otherwise none for an
// audio recording, and for a screen recording or a voice note the call application, or the
// web meeting of a browser's address, that its source names.
std::optional<std::string> meetingName(const RecordingInfo& info);

} // namespace MeetingApp
} // namespace tovrin
