#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"

namespace tovrin {

// Runs one outside command-line tool to completion and hands back its exit status and its
// standard output. It is how the notes engines start the claude and codex agents, and how the
// engine checks probe the login shell and the agents; it never throws.
namespace CLIProcess {

using Environment = std::map<std::string, std::string>;

struct Result {
    std::int32_t exitCode = -1; // the termination status (the signal number when a signal ended it); -1: never ran
    std::string output;         // standard output (and standard error when merged), in arrival order
    bool operator==(const Result&) const = default;
};

// The object on whose behalf tools run (a window's checks, the recording engines). When it
// goes, or calls `close`, each of its runs that is still going is stopped as a stop request
// stops it, and none of them calls back: the completion is dropped and nothing more reaches
// the main queue, which may go right after the owner. A run started for an owner that has
// gone never launches. Made and closed on the main thread.
class Owner {
public:
    Owner() = default;
    ~Owner() { close(); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    void close();

    // What a run is started with: copies freely and outlives its owner harmlessly.
    struct Claim {
        std::stop_token stop;
        ReplyGate::Pass gate;
    };
    Claim claim() const { return {m_stop.get_token(), m_gate.pass()}; }

private:
    std::stop_source m_stop;
    ReplyGate m_gate;
};

struct Request {
    std::filesystem::path executable;
    std::vector<std::string> arguments; // passed as they are; no shell is involved
    std::filesystem::path directory;
    std::string input;                        // written to standard input, which is then closed
    std::chrono::duration<double> timeout{0}; // counted from the launch
    std::optional<Environment> environment;   // none: `environment(processEnvironment())`
    bool mergeStderr = false;                 // false: standard error goes to the null device
    // Every chunk read from the output pipe, kept or not, on the reading thread, never under a lock.
    std::function<void(std::string_view chunk)> onOutput;
    std::optional<Owner::Claim> owner; // none: the run goes on until the tool ends
};

// What `output` keeps: chunks are appended whole while it holds fewer bytes than this.
inline constexpr std::size_t outputLimit = 2'000'000;

// Starts the tool and calls `completion` exactly once, on the main queue, when it has ended.
// When the time-out passes, or a stop is requested, the tool's process group is asked to
// terminate and is killed 2 s later if it still runs; the result then carries the stopped
// tool's status. A tool that cannot be launched, or a stop requested before the launch, gives
// exit code -1 and empty output. May be called from any thread. With an owner, nothing of
// the run outlives the owner's going (see `Owner`).
void run(MainQueue& queue, Request request, std::stop_token stop, std::function<void(Result)> completion);

// The environment for a tool: only HOME, USER, LOGNAME, SHELL, TMPDIR, LANG, LC_ALL,
// SSH_AUTH_SOCK, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME,
// XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS of `base`; HOME set to the kept one or the
// user's home folder; PATH set to `folder` (when given and not already listed), then the
// folders where command-line agents are installed on Linux: HOME/.local/bin, the npm global
// prefix's bin folder (when it is configured elsewhere), /usr/local/bin, /usr/bin, /bin,
// /usr/sbin and /sbin. The base's own PATH is never kept.
Environment environment(const Environment& base, const std::optional<std::string>& folder = std::nullopt);

// The bin folder of npm's global prefix when `base` (NPM_CONFIG_PREFIX) or HOME/.npmrc
// configures one; none otherwise (npm's default prefixes, /usr and /usr/local, are listed
// anyway).
std::optional<std::string> npmGlobalBin(const Environment& base, const std::string& home);

// This process's own environment.
Environment processEnvironment();

// The user's home folder from the account database (not the HOME variable).
std::string accountHomeFolder();

// The user's login shell: SHELL when it names an absolute path, else the account database's
// shell when it does, else /bin/sh. Every lookup through the login shell uses this.
std::string loginShell(const Environment& base);

} // namespace CLIProcess
} // namespace tovrin
