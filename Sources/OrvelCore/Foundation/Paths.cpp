#include "OrvelCore/Foundation/Paths.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "OrvelCore/Foundation/Files.hpp"

namespace tovrin {
namespace {

std::string describe(PathError::Case errorCase, const std::filesystem::path& path) {
    switch (errorCase) {
    case PathError::Case::notADirectory: return "not a directory: " + path.string();
    case PathError::Case::notARegularFile: return "not a regular file: " + path.string();
    case PathError::Case::notASingleName: return "not a single file name: " + path.string();
    }
    return path.string();
}

std::filesystem::path homeFolder(const Paths::Environment& environment) {
    if (auto home = environment("HOME"); home && !home->empty()) return *home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdgFolder(const Paths::Environment& environment, std::string_view name,
                                const std::filesystem::path& fallback) {
    if (auto value = environment(name); value && !value->empty() && value->front() == '/') return *value;
    return fallback;
}

// The videos folder: $XDG_VIDEOS_DIR, else the entry of user-dirs.dirs, else ~/Videos.
std::filesystem::path videosFolder(const Paths::Environment& environment, const std::filesystem::path& home,
                                   const std::filesystem::path& configHome) {
    if (auto value = environment("XDG_VIDEOS_DIR"); value && !value->empty() && value->front() == '/') return *value;
    // Read through readFile, which never waits on a named pipe at the path.
    std::istringstream userDirs;
    try {
        userDirs.str(readFile(configHome / "user-dirs.dirs", {.largest = largestDesktopFile}).value_or(""));
    } catch (const std::exception&) {
    }
    std::string line;
    while (std::getline(userDirs, line)) {
        constexpr std::string_view key = "XDG_VIDEOS_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            const std::string rest = value.substr(5);
            if (rest.empty() || rest == "/") return home;
            return home / std::filesystem::path(rest).relative_path();
        }
        if (!value.empty() && value.front() == '/') return value;
    }
    return home / "Videos";
}

Paths::Layout::Folders foldersNamed(const Paths::Environment& environment, std::string_view lowerName,
                                    std::string_view displayName) {
    const auto home = homeFolder(environment);
    const auto configHome = xdgFolder(environment, "XDG_CONFIG_HOME", home / ".config");
    const auto dataHome = xdgFolder(environment, "XDG_DATA_HOME", home / ".local/share");
    const auto stateHome = xdgFolder(environment, "XDG_STATE_HOME", home / ".local/state");
    const auto cacheHome = xdgFolder(environment, "XDG_CACHE_HOME", home / ".cache");
    return {
        .config = configHome / lowerName,
        .appSupport = dataHome / lowerName,
        .logs = stateHome / lowerName / "logs",
        .caches = cacheHome / lowerName,
        .recordings = videosFolder(environment, home, configHome) / displayName,
    };
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

} // namespace

PathError::PathError(Case errorCase, std::filesystem::path path)
    : std::runtime_error(describe(errorCase, path))
    , m_case(errorCase)
    , m_path(std::move(path)) {}

namespace Paths {

std::optional<std::string> processEnvironment(std::string_view name) {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) return std::string(value);
    return std::nullopt;
}

const std::filesystem::path& Layout::Folders::operator[](Folder folder) const {
    switch (folder) {
    case Folder::config: return config;
    case Folder::appSupport: return appSupport;
    case Folder::logs: return logs;
    case Folder::caches: return caches;
    case Folder::recordings: return recordings;
    }
    return config;
}

Layout Layout::current(const Environment& environment) {
    return {.new_ = foldersNamed(environment, "tovrin", "Tovrin"), .old = foldersNamed(environment, "orvel", "Orvel")};
}

std::filesystem::path Layout::folder(const Layout& layout, Folder folder) {
    const auto& current = layout.new_[folder];
    const auto& former = layout.old[folder];
    if (!fileType(current) && isDirectory(former)) return former;
    return current;
}

std::optional<FileType> fileType(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    if (S_ISREG(info.st_mode)) return FileType::regular;
    if (S_ISDIR(info.st_mode)) return FileType::directory;
    if (S_ISLNK(info.st_mode)) return FileType::symbolicLink;
    return FileType::other;
}

std::filesystem::path prepareDirectory(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) throw PathError(PathError::Case::notADirectory, folder);
        if (::chmod(folder.c_str(), 0700) != 0) throwErrno("cannot set the permissions of the folder", folder);
        return folder;
    }
    if (fileType(folder)) throw PathError(PathError::Case::notADirectory, folder); // a dangling link
    if (errno != ENOENT && errno != ENOTDIR) throwErrno("cannot inspect the folder", folder);

    // Create every missing component, outermost first, each owner-only.
    std::filesystem::path partial;
    for (const auto& component : folder.lexically_normal()) {
        partial /= component;
        if (component == "/" || component.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            ::chmod(partial.c_str(), 0700);
            continue;
        }
        if (errno != EEXIST) throwErrno("cannot create the folder", partial);
        if (!isDirectory(partial)) throw PathError(PathError::Case::notADirectory, partial);
    }
    return folder;
}

std::filesystem::path preparePrivateFile(const std::filesystem::path& file) {
    const auto type = fileType(file);
    if (!type) {
        const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) throw PathError(PathError::Case::notARegularFile, file);
        // The umask may have taken bits away from the mode given at creation.
        const bool changed = ::fchmod(descriptor, 0600) == 0;
        const int savedErrno = errno;
        ::close(descriptor);
        errno = savedErrno;
        if (!changed) throwErrno("cannot set the permissions of the file", file);
        return file;
    }
    if (*type != FileType::regular) throw PathError(PathError::Case::notARegularFile, file);
    // Opened without following a link, so the mode lands on the file that was checked even
    // if a link replaced it in between.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) throw PathError(PathError::Case::notARegularFile, file);
    struct stat info {};
    const bool regular = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    const bool changed = regular && ::fchmod(descriptor, 0600) == 0;
    const int savedErrno = errno;
    ::close(descriptor);
    if (!regular) throw PathError(PathError::Case::notARegularFile, file);
    errno = savedErrno;
    if (!changed) throwErrno("cannot set the permissions of the file", file);
    return file;
}

bool isSingleComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string_view::npos) return false;
    // Control characters (NUL, line breaks, escapes; also those of the C1 range in UTF-8)
    // would split or rewrite the log lines and messages that name the file.
    for (std::size_t index = 0; index < name.size(); ++index) {
        const auto byte = static_cast<unsigned char>(name[index]);
        if (byte < 0x20 || byte == 0x7f) return false;
        if (byte == 0xc2 && index + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[index + 1]);
            if (next >= 0x80 && next <= 0x9f) return false;
        }
    }
    return true;
}

} // namespace Paths
} // namespace tovrin
