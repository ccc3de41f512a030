#pragma once

#include <filesystem>

namespace tovrin {

// Renames a file (a symbolic link itself, not its target) without ever replacing what is at
// the destination: renameat2 with RENAME_NOREPLACE, or a hard link and an unlink on a file
// system without it, which is just as exclusive. False with errno set when it did not happen.
bool renameExclusively(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace tovrin
