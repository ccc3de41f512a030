#pragma once

#include <cstddef>
#include <filesystem>

namespace tovrin {

// Removes from `folder` the staging files that writes killed part-way left behind (the hidden
// ".<name>.<suffix>.tmp" files of the atomic writes in Files.hpp), when they were last written
// before `before`: a write under way has a younger one. Anything else, links included, stays.
// Returns how many went; a folder that cannot be read removes none.
std::size_t removeStaleStagingFiles(const std::filesystem::path& folder, std::filesystem::file_time_type before);

} // namespace tovrin
