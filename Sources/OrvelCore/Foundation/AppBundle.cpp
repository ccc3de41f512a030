#include "OrvelCore/Foundation/AppBundle.hpp"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef TOVRIN_VERSION
#define TOVRIN_VERSION ""
#endif

namespace tovrin {
namespace {

bool isFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path the kernel was asked to execute, made absolute: for a command found on $PATH the
// shell passes the full path, which is where a command link sits.
std::optional<std::filesystem::path> startedAsPath() {
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (!name || !*name) return std::nullopt;
    std::error_code error;
    auto path = std::filesystem::absolute(name, error);
    if (error) return std::nullopt;
    return path.lexically_normal();
}

// The process's own argument list, program path included.
std::vector<std::string> processArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string_view rest = contents;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return arguments;
}

} // namespace

std::filesystem::path AppBundle::executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::optional<std::filesystem::path> AppBundle::installedTree(const std::filesystem::path& executable) {
    if (executable.empty() || !executable.has_parent_path()) return std::nullopt;
    const auto prefix = executable.parent_path().parent_path();
    if (prefix.empty() || !isFolder(prefix / "share" / "tovrin")) return std::nullopt;
    return prefix;
}

std::optional<std::filesystem::path> AppBundle::symlinkedLaunchTarget(const std::filesystem::path& startedAs,
                                                                      const std::filesystem::path& realPath) {
    if (startedAs.empty() || realPath.empty() || startedAs == realPath) return std::nullopt;
    if (!installedTree(realPath)) return std::nullopt;
    return realPath;
}

void AppBundle::resolveSymlinkedLaunch() {
    const auto startedAs = startedAsPath();
    if (!startedAs) return;
    const auto target = symlinkedLaunchTarget(*startedAs, executable());
    if (!target) return;
    auto arguments = processArguments();
    if (arguments.empty()) return;
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // After this exec the kernel is asked for the real path itself, so it is not repeated.
    ::execv(target->c_str(), argv.data());
}

std::optional<std::filesystem::path> AppBundle::url() {
    return installedTree(executable());
}

std::string AppBundle::version() {
    constexpr std::string_view buildVersion = TOVRIN_VERSION;
    if (buildVersion.empty() || !url()) return "dev";
    return std::string(buildVersion);
}

} // namespace tovrin
