#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

struct RecordingInfo;

// Which applications, windows and recordings belong to a meeting service. Records and settings
// name applications by their macOS bundle identifiers; on Linux an application is known by its
// desktop-file id, its X11 window class or its binary. The identities come from the one table
// in CallApplications: an identity given in any of these forms is looked up case-insensitively,
// and an application the table does not know keeps its own identity. Pure functions over
// fixed tables.
namespace MeetingApp {

// One row of the service vocabulary: a lower-case text and the service it names.
struct Pattern {
    std::string_view pattern;
    std::string_view name;
};

// The texts that name a meeting service in a title or an address, in the order they are tried.
std::span<const Pattern> patterns();

// The browsers' bundle identifiers.
const std::set<std::string>& browsers();

// The bundle identifier of the application known by `identity`: the table's identifier when
// `identity` is one of its Linux names ("chromium" is "com.google.Chrome", a Chrome web app's
// window class "crx_<id>" is "com.google.Chrome.app.<id>"), else `identity` itself.
std::string bundleID(std::string_view identity);

// True for a browser or a Chrome web app, by bundle identifier or Linux identity.
bool isBrowser(std::string_view identity);

// True for a Chrome web app ("com.google.Chrome.app." followed by the app's id, or "crx_"
// followed by it).
bool isChromeWebApp(std::string_view identity);

// Every identity of the application known by `identity`: the identity itself, then the other
// identities the table lists for the same application (its bundle identifier and its Linux
// desktop-file ids, window classes and binaries).
std::vector<std::string> identities(std::string_view identity);

// The meeting service of an application, its window titles and `url` (a web address or a
// name of the call's page or application), first answer wins: a meeting application by its
// identity alone; Slack only while a title holds "huddle"; the first pattern that `url` holds;
// for a browser, the first pattern that a title holds, title by title. None otherwise.
std::optional<std::string> name(std::optional<std::string_view> identity, const std::vector<std::string>& titles,
                                std::optional<std::string_view> url);

// The meeting application a record came from: its `meeting` when set; otherwise none for an
// audio recording, and for a screen recording or a voice note the service that its source
// application and source name give.
std::optional<std::string> meetingName(const RecordingInfo& info);

} // namespace MeetingApp
} // namespace tovrin
