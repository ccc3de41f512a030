#pragma once

#include <sys/types.h>

#include <filesystem>

namespace tovrin {

// The permission bits (with set-user-ID, set-group-ID and sticky) of the file itself, never
// of what a symbolic link points to; a test failure when it cannot be read.
mode_t modeOf(const std::filesystem::path& path);

} // namespace tovrin
