#include "OrvelCore/Engines/EngineHost.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"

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
    std::filesystem::path scratch;
    if (const auto it = environment.find("XDG_RUNTIME_DIR"); it != environment.end() && it->second.starts_with('/')) {
        if (Paths::fileType(it->second) == Paths::FileType::directory) scratch = it->second;
    }
    if (scratch.empty()) {
        try {
            scratch = Paths::prepareDirectory(Paths::Layout::current().new_.caches);
        } catch (const std::exception&) {
            scratch = home;
        }
    }
    EngineHost host{queue, environment, home, scratch, nullptr};
    host.openInTerminal = [environment](const std::filesystem::path& script) {
        tovrin::openInTerminal(script, environment);
    };
    return host;
}

void openInTerminal(const std::filesystem::path& script, const CLIProcess::Environment& environment) {
    std::string terminal = "x-terminal-emulator";
    if (const auto it = environment.find("TERMINAL"); it != environment.end() && !it->second.empty()) {
        terminal = it->second;
    }
    const std::string scriptPath = script.string();
    std::vector<char*> argv{terminal.data(), const_cast<char*>("-e"), const_cast<char*>(scriptPath.c_str()), nullptr};
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigmask(&attributes, &emptyMask);
    // A session of its own: the terminal outlives this program and its signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, terminal.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "cannot start " + terminal);
    // Nobody waits for the terminal; this thread reaps it when it closes.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace tovrin
