#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Engines/CLIProcess.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// What the engine tools see of the user's session: the main queue their completions and
// time-outs run on, the application's own environment, the home folder, the place where
// private run folders are made, and how a sign-in script is opened in a terminal. The
// composition root makes one with `current`; tests point every part at a temporary folder.
struct EngineHost {
    MainQueue& queue;
    CLIProcess::Environment environment; // the application's own environment
    std::filesystem::path home;          // the user's home folder
    std::filesystem::path scratchParent; // where private run folders are made
    // Opens the script in the user's terminal; throws std::system_error when none can start.
    std::function<void(const std::filesystem::path& script)> openInTerminal;
    // Whom the tools started for this host belong to; none: each runs until it ends.
    std::optional<CLIProcess::Owner::Claim> owner;

    // The folder where npm's global packages put their commands, when it is not /usr/local/bin.
    std::optional<std::string> npmGlobalBin() const;

    // HOME when it holds an absolute path, else the account's home folder (the Linux
    // convention that file managers follow); $XDG_RUNTIME_DIR for run folders when it is a
    // folder, else the program's cache folder; the terminal of `openInTerminal` below.
    static EngineHost current(MainQueue& queue);
};

// Starts the user's terminal on the script in a session of its own that this program never
// waits for: the program named by TERMINAL when it is set, else x-terminal-emulator, with
// "-e" and the words of `loginShellRun` for the user's login shell (an argument vector, never
// one string for a shell to split). Throws std::system_error when it cannot start.
void openInTerminal(const std::filesystem::path& script, const CLIProcess::Environment& environment);

// The login shell's words that run the sh script with the environment the user's login
// brings: "-l -c 'exec /bin/sh "$0"' <script>" for sh-like shells, and the forms fish and csh
// read.
std::vector<std::string> loginShellRun(const std::string& shell, const std::filesystem::path& script);

} // namespace tovrin
