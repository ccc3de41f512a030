#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrin {

class PathError final : public std::runtime_error {
public:
    enum class Case { notADirectory, notARegularFile, notASingleName };

    PathError(Case errorCase, std::filesystem::path path);

    Case errorCase() const { return m_case; }
    const std::filesystem::path& path() const { return m_path; }

private:
    Case m_case;
    std::filesystem::path m_path;
};

// The on-disk layout and the rules for making folders and private files.
namespace Paths {

using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> processEnvironment(std::string_view name);

struct Layout {
    enum class Folder { config, appSupport, logs, caches, recordings };

    // The folders of one product name.
    struct Folders {
        std::filesystem::path config;     // $XDG_CONFIG_HOME/<name>: settings.json, the user dictionary
        std::filesystem::path appSupport; // $XDG_DATA_HOME/<name>: lock, dictations, spool, recording.state
        std::filesystem::path logs;       // $XDG_STATE_HOME/<name>/logs
        std::filesystem::path caches;     // $XDG_CACHE_HOME/<name>
        std::filesystem::path recordings; // the videos folder + "/<Name>"

        const std::filesystem::path& operator[](Folder folder) const;
    };

    Folders new_; // the current product name, "tovrin"
    Folders old;  // the former product name, "orvel"

    // The layout of this user, built afresh from HOME and the XDG variables; creates nothing
    // and never fails.
    static Layout current(const Environment& environment = processEnvironment);

    // One folder of the current product, unless it does not exist while the former
    // product's exists as a directory: then the former one. Creates nothing.
    static std::filesystem::path folder(const Layout& layout, Folder folder);
};

enum class FileType { regular, directory, symbolicLink, other };

// The type of what is at `path`, without following a final symbolic link; none when nothing
// is there (a dangling link exists).
std::optional<FileType> fileType(const std::filesystem::path& path);

// Creates the folder with its missing parents, mode 0700, or applies 0700 again when it
// exists; returns the folder. Throws PathError::notADirectory when something else is in the
// way, or the file system's error.
std::filesystem::path prepareDirectory(const std::filesystem::path& folder);

// Creates the file empty (read-write, create, exclusive, never through a symbolic link, mode
// 0600) when nothing is there, keeps a regular file, then applies 0600; returns the file.
// Throws PathError::notARegularFile for a symbolic link or anything not a regular file.
std::filesystem::path preparePrivateFile(const std::filesystem::path& file);

// True when `name` is one path component: not empty, not "." or "..", no "/", and no NUL
// or other control character.
bool isSingleComponent(std::string_view name);

} // namespace Paths
} // namespace tovrin
