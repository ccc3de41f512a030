#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Dates.hpp"

namespace tovrin {

// The whole file as bytes; none when nothing is at the path. Throws the file system's error
// for anything else (a folder, no permission).
std::optional<std::string> readFile(const std::filesystem::path& file);

enum class LinkPolicy {
    replaceLink,   // a symbolic link at the path is replaced by the new file (the default)
    writeToTarget, // a link the user made (dotfiles) stays; the file it points to is replaced
};

// Writes `bytes` through a staging file in the same folder (created exclusively, mode
// `mode`, flushed to disk) and renames it over `file`, so a reader sees the old or the new
// contents, never a part. The folder must exist. Throws the file system's error; the staging
// file is removed on failure.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600,
                         LinkPolicy links = LinkPolicy::replaceLink);

// Where a file that could not be decoded is kept: "<name>.unreadable.json" beside it, or
// "<name>.unreadable-<seconds since 1970>.json" when that name is taken.
std::filesystem::path unreadableCopyPath(const std::filesystem::path& file, Date now);

// Moves a file that could not be decoded out of the way before it would be overwritten, to
// `unreadableCopyPath`. Returns the copy's path; throws the file system's error.
std::filesystem::path setAsideUnreadable(const std::filesystem::path& file, Date now);

} // namespace tovrin
