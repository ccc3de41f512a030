#include "OrvelCore/Foundation/Files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "OrvelCore/Foundation/Paths.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    return readFile(file).value_or("<missing>");
}

TEST(Files, readFileTellsMissingFromUnreadable) {
    TemporaryFolder root;
    EXPECT_EQ(readFile(root / "none"), std::nullopt);
    fs::create_directory(root / "folder");
    EXPECT_THROW(readFile(root / "folder"), fs::filesystem_error);
}

TEST(Files, atomicWriteReplacesTheFileWithTheModeAndLeavesNoStagingFile) {
    TemporaryFolder root;
    const auto file = root / "recording.json";
    std::ofstream(file) << "old";
    writeFileAtomically(file, "new", 0600);
    EXPECT_EQ(contentsOf(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(Files, atomicWriteReplacesALinkOrWritesToItsTargetAsAsked) {
    TemporaryFolder root;
    std::ofstream(root / "target") << "target";
    fs::create_symlink(root / "target", root / "own");
    writeFileAtomically(root / "own", "replaced");
    EXPECT_EQ(Paths::fileType(root / "own"), Paths::FileType::regular);
    EXPECT_EQ(contentsOf(root / "target"), "target");

    fs::create_directory(root / "dotfiles");
    std::ofstream(root / "dotfiles/settings.json") << "{}";
    fs::create_symlink("dotfiles/settings.json", root / "settings.json");
    writeFileAtomically(root / "settings.json", "{\"a\":1}", 0600, LinkPolicy::writeToTarget);
    EXPECT_EQ(Paths::fileType(root / "settings.json"), Paths::FileType::symbolicLink);
    EXPECT_EQ(contentsOf(root / "dotfiles/settings.json"), "{\"a\":1}");
}

TEST(Files, atomicWriteFailsCleanlyWhenTheFolderIsMissing) {
    TemporaryFolder root;
    EXPECT_THROW(writeFileAtomically(root / "missing/file.json", "x"), fs::filesystem_error);
}

TEST(Files, unreadableFilesAreSetAsideUnderAFreeName) {
    TemporaryFolder root;
    const auto file = root / "dictations.json";
    const Date now = std::chrono::sys_days(std::chrono::year(2026) / 1 / 2);
    std::ofstream(file) << "{broken";
    EXPECT_EQ(setAsideUnreadable(file, now), root / "dictations.unreadable.json");
    std::ofstream(file) << "{broken again";
    const auto second = setAsideUnreadable(file, now);
    EXPECT_EQ(second, root / ("dictations.unreadable-" + std::to_string(1767312000) + ".json"));
    EXPECT_EQ(contentsOf(root / "dictations.unreadable.json"), "{broken");
    EXPECT_EQ(contentsOf(second), "{broken again");
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace tovrin
