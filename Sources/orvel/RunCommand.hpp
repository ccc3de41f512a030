#pragma once

#include <functional>
#include <string>

#include "OrvelCore/App/DaemonOptions.hpp"
#include "orvel/CommandTable.hpp"

namespace tovrin {

class StartupFailure;

// `tovrin run`, the default command: claims the single instance and starts the daemon with
// the options given.
struct RunCommand {
    // What the command does with its options; the program's are `RunCommand::Actions::program()`.
    struct Actions {
        std::function<bool()> claimSingleInstance;
        std::function<void(const DaemonOptions&)> runDaemon; // does not return while the application runs
        std::function<void(const StartupFailure&)> presentStartupFailure;

        static Actions program();
    };

    static constexpr const char* abstract = "Run the daemon (default).";
    static constexpr const char* alreadyRunning =
        "Tovrin is already running. Quit it first: Quit Tovrin in its tray menu, or in the Tovrin menu of its "
        "window, which `tovrin tovrin://recordings` opens.";

    // Adds `run` to `table`.
    static void add(CommandTable& table, Actions actions);

    // The help texts of the options built from their value lists.
    static std::string captureHelp();
    static std::string hotkeyHelp();
};

} // namespace tovrin
