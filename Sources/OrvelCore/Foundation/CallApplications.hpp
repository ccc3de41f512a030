#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The one table of application identities: the reverse-domain identifiers that recordings
// and settings store (the same on every platform, so a recording folder reads the same
// wherever it was made) and the names under which each application is known on Linux
// (desktop-file ids, X11 WM_CLASS names, binaries). It holds the call applications and the
// browsers whose pages hold calls. Every area that asks who an application is asks here.
namespace CallApplications {

struct Entry {
    std::string_view bundleID;
    // Desktop-file ids (without ".desktop"), window classes and binaries, in their own letter
    // case; compared without it.
    std::vector<std::string_view> linuxIdentities;
    bool call = true; // false for a browser: its pages hold calls, the application is none
};

// Every row: the eleven call applications first, then the browsers.
std::span<const Entry> entries();

// The row of the application that `identity` names: its bundle identifier or one of its
// Linux identities, compared without letter case and without a ".desktop" suffix.
const Entry* find(std::string_view identity);

// The bundle identifier of the call application that `identity` names: a row of a call
// application, or a bundle identifier beginning with "com.microsoft.teams" or "us.zoom".
// None for anything else.
std::optional<std::string> bundleID(std::string_view identity);

// True when `identity` belongs to a call application.
bool isCallApp(std::string_view identity);

} // namespace CallApplications
} // namespace tovrin
