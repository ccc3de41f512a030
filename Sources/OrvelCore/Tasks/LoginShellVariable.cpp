#include "OrvelCore/Tasks/LoginShellVariable.hpp"

#include <filesystem>

#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

bool isVariableName(std::string_view name) {
    if (name.empty()) return false;
    for (const char32_t character : Unicode::codePoints(name)) {
        if (!(Unicode::isLetter(character) || Unicode::isNumber(character) || character == '_')) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> loginShellVariableArguments(const std::string& name, std::string_view shellPath) {
    const std::string kind = std::filesystem::path(shellPath).filename().string();
    if (kind == "fish") return {"-lc", "printenv -- $argv[1]", name};
    // csh reads its login files only when -l is its one flag, so it runs its command plainly.
    if (kind == "csh" || kind == "tcsh") return {"-c", "printenv -- $argv[1]", name};
    return {"-lc", "printenv -- \"$1\"", "sh", name};
}

void loginShellVariable(const EngineHost& host, const std::string& name,
                        std::function<void(std::optional<std::string>)> completion) {
    if (!isVariableName(name)) {
        host.queue.post([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    CLIProcess::Request request;
    request.executable = CLIProcess::loginShell(host.environment);
    request.arguments = loginShellVariableArguments(name, request.executable.string());
    request.directory = host.home;
    request.timeout = std::chrono::seconds(10);
    request.environment = CLIProcess::environment(host.environment);
    request.owner = host.owner;
    CLIProcess::run(host.queue, std::move(request), {}, [completion = std::move(completion)](CLIProcess::Result result) {
        const std::string value = trimmed(Unicode::decodedOrEmpty(result.output));
        if (result.exitCode != 0 || value.empty()) return completion(std::nullopt);
        completion(value);
    });
}

} // namespace tovrin
