#include "OrvelCore/Engines/CLIProcess.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <string_view>

#include "OrvelCore/Engines/PipedProcess.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Text.hpp"

extern char** environ;

namespace tovrin::CLIProcess {
namespace {

// The session a tool belongs to: who and where the user is, the language, the SSH agent,
// the XDG folders where shells and agents keep their configuration, data and caches, and the
// session bus (the keyring of an agent's own sign-in is reached over it).
constexpr std::array keptVariables{
    std::string_view("HOME"),
    std::string_view("USER"),
    std::string_view("LOGNAME"),
    std::string_view("SHELL"),
    std::string_view("TMPDIR"),
    std::string_view("LANG"),
    std::string_view("LC_ALL"),
    std::string_view("SSH_AUTH_SOCK"),
    std::string_view("XDG_CONFIG_HOME"),
    std::string_view("XDG_DATA_HOME"),
    std::string_view("XDG_CACHE_HOME"),
    std::string_view("XDG_STATE_HOME"),
    std::string_view("XDG_RUNTIME_DIR"),
    std::string_view("DBUS_SESSION_BUS_ADDRESS"),
};

// The state of one run, shared by the I/O thread, the timers, the stop callbacks and the
// completion. `lock` guards `child`, `cancelled` and `timers`; `boxLock` guards `output`.
struct Run {
    MainQueue& queue; // with an owner, touched only through its open gate
    std::optional<ReplyGate::Pass> ownerGate;
    std::function<void(Result)> completion;
    std::function<void(std::string_view)> onOutput;

    std::mutex lock;
    std::shared_ptr<PipedProcess> child;
    bool cancelled = false;
    std::vector<MainQueue::TimerID> timers;
    std::optional<std::stop_callback<std::function<void()>>> stopCallback;
    std::optional<std::stop_callback<std::function<void()>>> ownerCallback;

    std::mutex boxLock;
    std::string output;

    explicit Run(MainQueue& mainQueue)
        : queue(mainQueue) {}

    void append(std::string_view chunk) {
        std::lock_guard guard(boxLock);
        if (output.size() < outputLimit) output.append(chunk);
    }

    // Terminates now and kills 2 s later; `lock` is held by the caller.
    void stopChildLocked() {
        if (!child) return;
        if (auto timer = child->terminateThenKill(queue)) timers.push_back(*timer);
    }

    void cancel() {
        std::lock_guard guard(lock);
        cancelled = true;
        stopChildLocked();
    }

    // From any thread: ends the run with `result` on the main queue, unless the owner has gone.
    static void post(const std::shared_ptr<Run>& run, Result result) {
        auto task = [run, result = std::move(result)]() mutable { run->finish(std::move(result)); };
        if (run->ownerGate) run->ownerGate->post(run->queue, std::move(task));
        else run->queue.post(std::move(task));
    }

    // On the main queue: ends the run with `result`.
    void finish(Result result) {
        std::vector<MainQueue::TimerID> pending;
        {
            std::lock_guard guard(lock);
            pending.swap(timers);
            child.reset();
        }
        for (const auto timer : pending)
            queue.cancel(timer);
        stopCallback.reset();
        ownerCallback.reset();
        auto handler = std::move(completion);
        completion = nullptr;
        onOutput = nullptr;
        if (handler) handler(std::move(result));
    }
};

std::string expandHome(const std::string& path, const std::string& home) {
    if (path == "~") return home;
    if (path.rfind("~/", 0) == 0) return home + path.substr(1);
    return path;
}

} // namespace

void Owner::close() {
    // Nothing comes back from here on; the stops still set their kill timers, as the queue is
    // there until the owner has gone.
    m_gate.close();
    m_stop.request_stop();
}

void run(MainQueue& queue, Request request, std::stop_token stop, std::function<void(Result)> completion) {
    auto state = std::make_shared<Run>(queue);
    state->completion = std::move(completion);
    state->onOutput = std::move(request.onOutput);
    const auto failWithoutRunning = [&] { Run::post(state, Result{}); };

    // The callbacks run at once when the stop was requested (or the owner went) before the call,
    // else on whichever thread requests it; they wait for `lock`, so they see the child once the
    // launch is done.
    const std::function<void()> cancel = [weak = std::weak_ptr<Run>(state)] {
        if (auto run = weak.lock()) run->cancel();
    };
    state->stopCallback.emplace(std::move(stop), cancel);
    if (request.owner) {
        state->ownerGate = request.owner->gate;
        state->ownerCallback.emplace(request.owner->stop, cancel);
    }
    std::lock_guard guard(state->lock);
    if (state->cancelled) return failWithoutRunning();

    PipedProcess::Launch launch{
        .executable = request.executable,
        .arguments = request.arguments,
        .directory = request.directory,
        .environment = request.environment ? *request.environment : environment(processEnvironment()),
        .standardError =
            request.mergeStderr ? PipedProcess::StandardError::mergeWithOutput : PipedProcess::StandardError::discard,
    };
    try {
        state->child = PipedProcess::start(
            launch,
            [state](std::string_view chunk) {
                state->append(chunk);
                if (state->onOutput) state->onOutput(chunk);
            },
            [state](int status) {
                std::string output;
                {
                    std::lock_guard box(state->boxLock);
                    output = std::move(state->output);
                }
                Run::post(state, Result{status, std::move(output)});
            });
    } catch (const std::exception&) {
        return failWithoutRunning();
    }

    state->child->write(request.input);
    state->child->closeInput();
    const auto timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(request.timeout);
    state->timers.push_back(queue.after(timeout, [weak = std::weak_ptr<Run>(state)] {
        auto run = weak.lock();
        if (!run) return;
        std::lock_guard timeoutGuard(run->lock);
        run->stopChildLocked();
    }));
}

std::string accountHomeFolder() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::string loginShell(const Environment& base) {
    if (const auto it = base.find("SHELL"); it != base.end() && it->second.starts_with('/')) return it->second;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_shell &&
        found->pw_shell[0] == '/') {
        return found->pw_shell;
    }
    return "/bin/sh";
}

std::optional<std::string> npmGlobalBin(const Environment& base, const std::string& home) {
    std::optional<std::string> prefix;
    for (const char* name : {"NPM_CONFIG_PREFIX", "npm_config_prefix"}) {
        if (const auto it = base.find(name); it != base.end() && !it->second.empty()) {
            prefix = it->second;
            break;
        }
    }
    if (!prefix) {
        std::istringstream file;
        try {
            // Never waits on a named pipe, nor reads more than such a file ever holds.
            file.str(readFile(home + "/.npmrc", {.largest = largestDesktopFile}).value_or(""));
        } catch (const std::exception&) {
        }
        std::string line;
        while (std::getline(file, line)) {
            const auto equals = line.find('=');
            if (equals == std::string::npos || trimmed(line.substr(0, equals)) != "prefix") continue;
            prefix = trimmed(line.substr(equals + 1));
            if (prefix->size() >= 2 && (prefix->front() == '"' || prefix->front() == '\'') &&
                prefix->back() == prefix->front()) {
                *prefix = prefix->substr(1, prefix->size() - 2);
            }
        }
    }
    if (!prefix) return std::nullopt;
    std::string folder = expandHome(*prefix, home);
    if (folder.empty() || folder.front() != '/') return std::nullopt;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/bin";
}

Environment environment(const Environment& base, const std::optional<std::string>& folder) {
    Environment result;
    for (const std::string_view name : keptVariables) {
        if (const auto it = base.find(std::string(name)); it != base.end()) result.insert(*it);
    }
    const std::string home = result.contains("HOME") ? result.at("HOME") : accountHomeFolder();
    result["HOME"] = home;

    std::vector<std::string> entries{home + "/.local/bin"};
    if (auto npm = npmGlobalBin(base, home)) entries.push_back(*npm);
    for (const char* fixed : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"})
        entries.emplace_back(fixed);
    // npm's bin folder may coincide with a fixed one; each folder is listed once.
    std::vector<std::string> unique;
    for (std::string& entry : entries) {
        if (std::find(unique.begin(), unique.end(), entry) == unique.end()) unique.push_back(std::move(entry));
    }
    if (folder && std::find(unique.begin(), unique.end(), *folder) == unique.end()) {
        unique.insert(unique.begin(), *folder);
    }
    std::string path;
    for (const std::string& entry : unique) {
        if (!path.empty()) path += ':';
        path += entry;
    }
    result["PATH"] = path;
    return result;
}

Environment processEnvironment() {
    Environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        result.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return result;
}

} // namespace tovrin::CLIProcess
