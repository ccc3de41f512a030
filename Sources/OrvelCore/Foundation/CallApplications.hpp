#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The one table of call applications: the reverse-domain identifiers that recordings store
// for them (the same on every platform, so a recording folder reads the same wherever it was
// made) and the names under which the applications are known on Linux (desktop-file ids,
// X11 WM_CLASS names). Every area
// that asks whether a source is a call application asks here.
namespace CallApplications {

struct Entry {
    std::string_view bundleID;
    std::vector<std::string_view> linuxIdentities; // desktop ids and WM_CLASS names, compared without case
};

// The ten known call applications.
std::span<const Entry> entries();

// The bundle identifier of the call application that `identity` names: a bundle identifier
// of the table, one of its Linux identities, or a bundle identifier beginning with
// "com.microsoft.teams" or "us.zoom". None for anything else.
std::optional<std::string> bundleID(std::string_view identity);

// True when `identity` belongs to a call application.
bool isCallApp(std::string_view identity);

} // namespace CallApplications
} // namespace tovrin
