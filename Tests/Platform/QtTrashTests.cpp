#include "Platform/Linux/QtTrash.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The trash of the home file system, under a temporary XDG_DATA_HOME that lies on the same
// file system as the folders moved into it.
TEST(QtTrashTest, aFolderMovesIntoTheTrashWithItsRecordOnce) {
    TemporaryFolder home;
    ScopedEnvironment environment({{"XDG_DATA_HOME", (home / "data").string()}});
    std::filesystem::create_directories(home / "data");
    const auto folder = home / "Recordings" / "2025-01-01 10.00.00";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "recording.json") << "{}";

    QtTrash trash;
    const auto error = trash.moveToTrash(folder);
    ASSERT_EQ(error, std::nullopt) << *error;
    EXPECT_FALSE(std::filesystem::exists(folder));
    const auto trashed = home / "data" / "Trash" / "files" / "2025-01-01 10.00.00";
    EXPECT_TRUE(std::filesystem::exists(trashed / "recording.json"));
    const std::string info = contents(home / "data" / "Trash" / "info" / "2025-01-01 10.00.00.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    EXPECT_NE(info.find("Path="), std::string::npos) << info;
    EXPECT_NE(info.find("10.00.00"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;

    EXPECT_TRUE(trash.moveToTrash(folder).has_value()) << "a second move finds nothing to move";
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(home / "data" / "Trash" / "files"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

} // namespace
} // namespace tovrin
