#pragma once

#include <filesystem>
#include <string>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// Launch at login, as an XDG autostart entry: "tovrin.desktop" in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart), which the desktop session starts at login. The former product's
// entry is "orvel.desktop" in the same folder.
class LoginItem {
public:
    // Needs the installed tree: without it writes "launch at login needs an installed
    // Tovrin. Install it with cmake --install, then run this again." to standard error and
    // throws SilentExit(1). Otherwise removes the former product's entry, writes the entry and
    // reports "✓ launch at login on", then starts the application. A failure to write the
    // entry reports "couldn't register the login item: " + the error and throws SilentExit(1).
    static void install();

    // Removes the entry ("✓ launch at login off", or "launch at login was not on"; a failure
    // is logged as "couldn't unregister the login item: " + the error and does not stop it),
    // the former product's entry and the log files (each failure logged with "couldn't
    // remove "), and asks the running instance other than this process to quit, printing
    // "  quit Tovrin (pid <pid>)". Never throws SilentExit.
    static void uninstall();

    // Writes (true) or removes (false) the autostart entry; throws the file system's error.
    static void setEnabled(bool enabled);

    // True when the entry exists and the session has not been told to skip it.
    static bool isEnabled();

    // True when the program runs from its installed tree.
    static bool isAvailable();

    static std::filesystem::path autostartFile(const Paths::Environment& environment = Paths::processEnvironment);
    static std::filesystem::path formerAutostartFile(const Paths::Environment& environment = Paths::processEnvironment);

    // The text of the autostart entry.
    static std::string autostartEntry();
};

} // namespace tovrin
