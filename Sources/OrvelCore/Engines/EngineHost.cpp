#include "OrvelCore/Engines/EngineHost.hpp"

#include <cerrno>
#include <system_error>

#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"

namespace tovrin {

std::optional<std::string> EngineHost::npmGlobalBin() const {
    return CLIProcess::npmGlobalBin(environment, home.string());
}

EngineHost EngineHost::current(MainQueue& queue) {
    CLIProcess::Environment environment = CLIProcess::processEnvironment();
    std::filesystem::path home = CLIProcess::accountHomeFolder();
    if (const auto it = environment.find("HOME"); it != environment.end() && it->second.starts_with('/')) {
        home = it->second;
    }
    const std::filesystem::path scratch = ScratchFolder::parentFolder(Paths::processEnvironment, home);
    EngineHost host{queue, environment, home, scratch, nullptr};
    host.openInTerminal = [environment](const std::filesystem::path& script) {
        tovrin::openInTerminal(script, environment);
    };
    return host;
}

std::vector<std::string> loginShellRun(const std::string& shell, const std::filesystem::path& script) {
    // The script is POSIX sh whatever the login shell is; the shell only brings its environment.
    const std::string kind = std::filesystem::path(shell).filename().string();
    if (kind == "fish") return {shell, "-l", "-c", "exec /bin/sh $argv[1]", script.string()};
    if (kind == "csh" || kind == "tcsh") return {shell, "-c", "exec /bin/sh $argv[1]:q", script.string()};
    return {shell, "-l", "-c", "exec /bin/sh \"$0\"", script.string()};
}

void openInTerminal(const std::filesystem::path& script, const CLIProcess::Environment& environment) {
    std::string terminal = "x-terminal-emulator";
    if (const auto it = environment.find("TERMINAL"); it != environment.end() && !it->second.empty()) {
        terminal = it->second;
    }
    // TERMINAL names one program, found on the search path unless it is a path itself; it is
    // never handed to a shell.
    std::optional<std::filesystem::path> program =
        terminal.find('/') == std::string::npos ? findProgram(terminal) : std::filesystem::path(terminal);
    if (!program) throw std::system_error(ENOENT, std::generic_category(), "no terminal named " + terminal);
    std::vector<std::string> arguments{program->string(), "-e"};
    for (std::string& argument : loginShellRun(CLIProcess::loginShell(environment), script))
        arguments.push_back(std::move(argument));
    if (!spawnDetached(arguments)) {
        throw std::system_error(ECHILD, std::generic_category(), "cannot start " + terminal);
    }
}

} // namespace tovrin
