#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(DictationAudioRemoval, takesFilesLinksAndFoldersWithTheirContents) {
    TemporaryFolder folder;
    const auto audio = folder / "dictation-audio";
    touch(audio / "a.m4a");
    touch(audio / "staging/part/b.m4a");
    touch(folder / "elsewhere/keep.m4a");
    fs::create_symlink(folder / "elsewhere/keep.m4a", audio / "staging/link.m4a");
    fs::create_directory_symlink(folder / "elsewhere", audio / "staging/folder-link");

    EXPECT_TRUE(removeDictationAudio(audio / "a.m4a"));
    EXPECT_TRUE(removeDictationAudio(audio / "staging"));
    EXPECT_TRUE(removeDictationAudio(audio / "never-there.m4a"));
    EXPECT_TRUE(removeDictationAudio(folder / "no-folder/x.m4a"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(audio / "a.m4a")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(audio / "staging")));
    // What the links pointed to stays.
    EXPECT_TRUE(fs::exists(folder / "elsewhere/keep.m4a"));
}

TEST(DictationAudioRemoval, aLinkInPlaceOfTheFolderIsRefused) {
    TemporaryFolder folder;
    touch(folder / "elsewhere/victim.m4a");
    touch(folder / "elsewhere/inner/victim.m4a");
    fs::create_directory_symlink(folder / "elsewhere", folder / "dictation-audio");
    LogCapture log;
    EXPECT_FALSE(removeDictationAudio(folder / "dictation-audio/victim.m4a"));
    EXPECT_FALSE(removeDictationAudio(folder / "dictation-audio/inner"));
    EXPECT_TRUE(fs::exists(folder / "elsewhere/victim.m4a"));
    EXPECT_TRUE(fs::exists(folder / "elsewhere/inner/victim.m4a"));
    EXPECT_TRUE(log.contains("dictation audio: cannot delete victim.m4a: "));
}

TEST(DictationAudioMove, neverReplacesAndNeverGoesThroughALinkedFolder) {
    TemporaryFolder folder;
    const auto note = folder / "note";
    touch(note / ".encoding-a.m4a");
    touch(note / "taken.m4a");
    EXPECT_EQ(moveDictationAudio(note / ".encoding-a.m4a", note / "a.m4a"), std::error_code());
    EXPECT_TRUE(fs::exists(note / "a.m4a"));
    EXPECT_EQ(moveDictationAudio(note / "a.m4a", note / "taken.m4a"), std::errc::file_exists);
    EXPECT_TRUE(fs::exists(note / "a.m4a"));

    touch(folder / "elsewhere/b.m4a");
    fs::create_directory_symlink(folder / "elsewhere", folder / "linked");
    EXPECT_TRUE(moveDictationAudio(folder / "linked/b.m4a", note / "b.m4a"));
    EXPECT_TRUE(moveDictationAudio(note / "a.m4a", folder / "linked/a.m4a"));
    EXPECT_TRUE(fs::exists(folder / "elsewhere/b.m4a"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere/a.m4a"));
    EXPECT_TRUE(fs::exists(note / "a.m4a"));
}

} // namespace
} // namespace tovrin
