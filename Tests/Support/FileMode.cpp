#include "Support/FileMode.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovrin {

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

} // namespace tovrin
