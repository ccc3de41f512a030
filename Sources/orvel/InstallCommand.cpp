#include "orvel/InstallCommand.hpp"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "OrvelCore/Commands/CommandLineLink.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/LoginItem.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"

namespace tovrin {
namespace {

struct InstallOptions {
    bool launchAtLogin = false;
    bool cli = false;
    bool uninstall = false;
};

std::filesystem::path linkFolder() {
    const auto folder = Paths::processEnvironment(InstallCommand::linkFolderVariable);
    return folder && !folder->empty() ? std::filesystem::path(*folder)
                                      : std::filesystem::path(CommandLineLink::defaultFolder);
}

// $XDG_DATA_HOME/applications (~/.local/share/applications), where the user's desktop entries live.
std::filesystem::path applicationsFolder() {
    return Paths::Layout::current().new_.appSupport.parent_path() / "applications";
}

// $XDG_CONFIG_HOME/mimeapps.list (~/.config/mimeapps.list), the user's default applications.
std::filesystem::path defaultApplications() {
    return Paths::Layout::current().new_.config.parent_path() / "mimeapps.list";
}

std::optional<std::filesystem::path> installedProgram() {
    if (!AppBundle::url()) return std::nullopt;
    return AppBundle::executable();
}

void run(const InstallOptions& options) {
    if (options.launchAtLogin + options.cli + options.uninstall != 1) {
        Log::error("specify exactly one of --launch-at-login, --cli, or --uninstall");
        throw SilentExit(64);
    }
    if (options.uninstall) {
        LoginItem::uninstall();
        CommandLineLink::uninstall(AppBundle::executable(), linkFolder(), applicationsFolder(), defaultApplications(),
                                   std::cout);
    } else if (options.cli) {
        CommandLineLink::installFromTerminal(installedProgram(), linkFolder(), applicationsFolder(),
                                             defaultApplications(), {std::cout, std::cin, ::isatty(STDIN_FILENO) == 1});
    } else {
        LoginItem::install();
    }
}

} // namespace

void InstallCommand::add(CommandTable& table) {
    auto options = std::make_shared<InstallOptions>();
    auto& command = table.add("install", abstract, CommandTable::Visibility::shown, [options] { run(*options); });
    command.add_flag("--launch-at-login", options->launchAtLogin, "Start Tovrin at login, and start it now.");
    command.add_flag("--cli", options->cli,
                     "Link /usr/local/bin/tovrin (and the old orvel name) to the installed executable, and make it "
                     "the handler of tovrin: links.");
    command.add_flag("--uninstall", options->uninstall,
                     "Stop starting at login, quit Tovrin, remove its logs, links and link handler.");
}

} // namespace tovrin
