#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The one table of call applications: the identifiers that recordings store for them (the
// macOS bundle identifiers, kept so that files stay as specified) and the names under which
// the same applications are known on Linux (desktop-file ids, X11 WM_CLASS names). Every area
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
