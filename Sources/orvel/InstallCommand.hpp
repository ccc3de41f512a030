#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin install` with exactly one of --launch-at-login, --cli and --uninstall.
struct InstallCommand {
    static constexpr const char* abstract = "Set up launch at login and the tovrin command, or remove them.";
    // Where the command links go; TOVRIN_CLI_LINK_FOLDER stands in for /usr/local/bin in tests.
    static constexpr const char* linkFolderVariable = "TOVRIN_CLI_LINK_FOLDER";
    static void add(CommandTable& table);
};

} // namespace tovrin
