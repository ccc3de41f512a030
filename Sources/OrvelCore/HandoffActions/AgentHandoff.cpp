#include "OrvelCore/HandoffActions/AgentHandoff.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "OrvelCore/Handoff/HandoffTexts.hpp"

namespace tovrin::AgentHandoff {
namespace {

constexpr int mostPromptsPerSecond = 1000;

// Creates `file` exclusively and writes all of `bytes`; false when the name is taken.
bool writeNewFile(const std::filesystem::path& file, std::string_view bytes) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno == EEXIST) return false;
        throw std::system_error(errno, std::generic_category(), "cannot create " + file.string());
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = errno;
            ::close(descriptor);
            ::unlink(file.c_str());
            throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
        }
        written += static_cast<std::size_t>(count);
    }
    if (::close(descriptor) != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
    return true;
}

} // namespace

std::string_view displayName(Handoff::Agent agent) {
    return agent == Handoff::Agent::claude ? "Claude Code" : "Codex";
}

std::string promptFileName(Date now) {
    return "prompt " + posixDateString(now, "yyyy-MM-dd HH.mm.ss") + ".md";
}

std::filesystem::path writePromptFile(const std::filesystem::path& folder, Date now, std::string_view prompt) {
    const std::string stem = "prompt " + posixDateString(now, "yyyy-MM-dd HH.mm.ss");
    for (int number = 1; number <= mostPromptsPerSecond; ++number) {
        const std::filesystem::path file = folder / (number == 1 ? stem + ".md" : stem + " " + std::to_string(number) + ".md");
        if (writeNewFile(file, prompt)) return file;
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free prompt file name in " + folder.string());
}

std::string scriptName(Handoff::Agent agent, std::string_view uuid) {
    return "Tovrin " + std::string(displayName(agent)) + " " + std::string(uuid.substr(0, 6)) + ".command";
}

std::string copiedCommand(Handoff::Agent agent, const std::filesystem::path& promptFile) {
    return std::string(rawValue(agent)) + " \"$(cat " + Handoff::shellQuoted(promptFile.string()) + ")\"";
}

bool isUsableFolder(std::string_view path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(path), error);
}

} // namespace tovrin::AgentHandoff
