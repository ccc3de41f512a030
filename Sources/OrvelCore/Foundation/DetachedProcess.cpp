#include "OrvelCore/Foundation/DetachedProcess.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tovrin {

std::optional<std::filesystem::path> findProgram(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const auto folder = folders.substr(0, end);
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
        if (folder.empty() || folder.front() != '/') continue; // a relative entry would depend on the working folder
        auto candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool spawnDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    // Everything the children need is made before fork: after it, only calls that are safe
    // in the child of a threaded process are made.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int statusPipe[2];
    if (::pipe2(statusPipe, O_CLOEXEC) != 0) return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(statusPipe[0]);
        ::close(statusPipe[1]);
        return false;
    }
    if (child == 0) {
        // The intermediate child starts the program in a new session and leaves at once, so
        // the program is adopted by init and never becomes a zombie of this process.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO) ::close(null);
        }
        ::execv(argv[0], argv.data());
        const int failure = errno;
        [[maybe_unused]] const auto written = ::write(statusPipe[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(statusPipe[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without data when exec succeeded (close-on-exec), or carries errno.
    int failure = 0;
    ssize_t count;
    do {
        count = ::read(statusPipe[0], &failure, sizeof failure);
    } while (count < 0 && errno == EINTR);
    ::close(statusPipe[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && count == 0;
}

} // namespace tovrin
