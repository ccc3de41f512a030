#pragma once

#include <filesystem>

namespace tovrin {

// Puts a folder with something in it where `file` is, so that no write of the file can
// succeed, whoever runs the test (root writes into read-only folders, not over a folder).
inline void putFolderInTheWay(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "in-the-way");
}

} // namespace tovrin
