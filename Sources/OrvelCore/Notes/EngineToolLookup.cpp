// The lookup of engine tools, their environment and their probes.
#include "OrvelCore/Notes/EngineStatus.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Location = std::optional<std::filesystem::path>;

// The login shell's answers by tool name, for the life of the process; `lookupLock` is held
// only while the map is read or written, never while a shell runs.
std::mutex lookupLock;
std::map<std::string, Location>& lookupCache() {
    static std::map<std::string, Location> cache;
    return cache;
}

bool isExecutableFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string trimmedOf(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::string expandedHome(const std::string& value, std::string_view homePath) {
    if (value.starts_with("~/")) return std::string(homePath) + value.substr(1);
    if (value.starts_with("$HOME/")) return std::string(homePath) + value.substr(5);
    return value;
}

} // namespace

bool EngineStatus::isAcceptableToolName(std::string_view name) {
    if (name.empty() || name.front() == '-') return false;
    if (name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char character) {
        return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
               (character >= '0' && character <= '9') || character == '.' || character == '_' || character == '+' ||
               character == '-';
    });
}

std::vector<std::filesystem::path> EngineStatus::fixedFolders(const EngineHost& host) {
    std::vector<std::filesystem::path> folders{host.home / ".local/bin", host.home / ".claude/local"};
    if (auto npm = host.npmGlobalBin(); npm && *npm != "/usr/local/bin") folders.emplace_back(*npm);
    folders.emplace_back("/usr/local/bin");
    return folders;
}

std::optional<std::filesystem::path> EngineStatus::findInFolders(const EngineHost& host, std::string_view name) {
    if (!isAcceptableToolName(name)) return std::nullopt;
    for (const auto& folder : fixedFolders(host)) {
        auto candidate = folder / std::string(name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

void EngineStatus::findExecutable(const EngineHost& host, const std::string& name, bool refresh,
                                  std::function<void(Location)> completion) {
    MainQueue& queue = host.queue;
    if (!isAcceptableToolName(name)) {
        queue.post([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    if (auto hit = findInFolders(host, name)) {
        queue.post([completion = std::move(completion), hit] { completion(hit); });
        return;
    }
    if (!refresh) {
        std::lock_guard lock(lookupLock);
        const auto& cache = lookupCache();
        if (const auto it = cache.find(name); it != cache.end()) {
            queue.post([completion = std::move(completion), answer = it->second] { completion(answer); });
            return;
        }
    }
    findThroughLoginShell(host, name, [name, completion = std::move(completion)](Location answer) {
        {
            std::lock_guard lock(lookupLock);
            lookupCache()[name] = answer;
        }
        completion(answer);
    });
}

void EngineStatus::findThroughLoginShell(const EngineHost& host, const std::string& name,
                                         std::function<void(Location)> completion) {
    const std::string shell = CLIProcess::loginShell(host.environment);
    CLIProcess::Request request;
    request.executable = shell;
    request.arguments = loginShellArguments(name, shell);
    request.directory = host.home;
    request.timeout = 6s;
    request.environment = CLIProcess::environment(host.environment);
    request.owner = host.owner;
    CLIProcess::run(host.queue, std::move(request), {},
                    [home = host.home.string(), completion = std::move(completion)](CLIProcess::Result result) {
                        for (const std::string& candidate :
                             parseShellOutput(Unicode::decodedOrEmpty(result.output), home)) {
                            if (isExecutableFile(candidate)) return completion(std::filesystem::path(candidate));
                        }
                        completion(std::nullopt);
                    });
}

std::vector<std::string> EngineStatus::loginShellArguments(std::string_view name, std::string_view shellPath) {
    const std::string kind = std::filesystem::path(shellPath).filename().string();
    const std::string marker(pathMarker);
    if (kind == "fish") {
        return {"-lc", "printf '" + marker + "%s\\n' (command -v $argv[1])", std::string(name)};
    }
    if (kind == "csh" || kind == "tcsh") {
        return {"-c", "printf '" + marker + "%s\\n' \"`which $argv[1]`\"", std::string(name)};
    }
    return {"-ilc", "printf '" + marker + "%s\\n' \"$(command -v -- \"$1\")\"", "sh", std::string(name)};
}

std::vector<std::string> EngineStatus::parseShellOutput(std::string_view output, std::string_view homePath) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = output.find('\n', start);
        lines.push_back(output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const auto markerLine = std::find_if(lines.rbegin(), lines.rend(), [](std::string_view line) {
        return line.find(pathMarker) != std::string_view::npos;
    });
    if (markerLine == lines.rend()) return {};
    const std::string_view line = *markerLine;
    std::string value = trimmedSpacesAndTabs(line.substr(line.rfind(pathMarker) + pathMarker.size()));

    if (value.starts_with("alias ") || value.find('=') != std::string::npos) {
        const auto equals = value.find('=');
        if (equals == std::string::npos) return {};
        value = value.substr(equals + 1);
    } else if (const auto aliased = value.find("aliased to "); aliased != std::string::npos) {
        value = value.substr(aliased + std::string_view("aliased to ").size());
    }
    value = trimmedOf(value, "'\" ");

    std::vector<std::string> candidates;
    const auto add = [&](const std::string& candidate) {
        std::string expanded = expandedHome(candidate, homePath);
        if (!expanded.starts_with('/')) return;
        if (std::find(candidates.begin(), candidates.end(), expanded) == candidates.end()) {
            candidates.push_back(std::move(expanded));
        }
    };
    // A path with a space in it (an install folder with a space) is tried whole before the
    // first word, which drops the flags of an alias such as "claude --verbose".
    if (value.find(' ') != std::string::npos) add(value);
    add(value.substr(0, value.find(' ')));
    return candidates;
}

CLIProcess::Environment EngineStatus::environment(const EngineHost& host, const std::filesystem::path& executable,
                                                  const std::filesystem::path& workingFolder, SummaryEngine engine) {
    auto made = CLIProcess::environment(host.environment, executable.parent_path().string());
    switch (engine) {
    case SummaryEngine::codex:
        made["CODEX_HOME"] = (host.home / ".codex").string();
        made["HOME"] = workingFolder.string();
        break;
    case SummaryEngine::claude:
    case SummaryEngine::included: break;
    }
    return made;
}

void EngineStatus::runTool(const EngineHost& host, const std::filesystem::path& executable,
                           std::vector<std::string> arguments, SummaryEngine engine,
                           std::function<void(CLIProcess::Result)> completion) {
    std::shared_ptr<ScratchFolder> folder;
    try {
        folder = std::make_shared<ScratchFolder>(host.scratchParent, "tovrin-probe-");
    } catch (const std::exception&) {
        host.queue.post([completion = std::move(completion)] { completion(CLIProcess::Result{}); });
        return;
    }
    CLIProcess::Request request;
    request.executable = executable;
    request.arguments = std::move(arguments);
    request.directory = folder->path();
    request.timeout = 15s;
    request.environment = environment(host, executable, folder->path(), engine);
    request.mergeStderr = engine == SummaryEngine::codex;
    request.owner = host.owner;
    // The folder lives until the probe has ended.
    CLIProcess::run(
        host.queue, std::move(request), {},
        [folder, completion = std::move(completion)](CLIProcess::Result result) { completion(std::move(result)); });
}

} // namespace tovrin
