#include "OrvelCore/Design/RecordingCopy.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

class RecordingCopy : public ::testing::Test {
protected:
    RecordingCopy() {
        fs::create_directories(source);
        RecordingInfo info;
        info.id = "Call";
        info.title = "A real call";
        info.shared = true;
        info.shareHintDismissed = true;
        info.upload = RecordingInfo::Stage::done;
        std::ofstream(source / "recording.json") << info.encoded();
        std::ofstream(source / "summary.md") << "# Own notes\n";
        fs::create_directories(source / "frames");
        std::ofstream(source / "frames" / "0001.jpg") << "jpeg";
        std::ofstream(folder / "secret.txt") << "not for the pictures";
    }

    TemporaryFolder folder;
    fs::path source = folder / "user" / "Call";
    RecordingLibrary library{folder / "workspace" / "recordings"};
};

TEST_F(RecordingCopy, theCopyIsPrivateUnsharedAndLeavesTheOriginalAlone) {
    const auto result = copyRecordingIntoLibrary(source.string(), library, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), "Call");
    const auto record = library.load("Call");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "A real call");
    EXPECT_FALSE(record->shared);
    EXPECT_FALSE(record->shareHintDismissed);
    EXPECT_EQ(record->upload, RecordingInfo::Stage::skipped);
    EXPECT_EQ(contents(library.folder("Call") / "frames" / "0001.jpg"), "jpeg");
    EXPECT_EQ(contents(library.folder("Call") / "summary.md"), "# Own notes\n");
    EXPECT_TRUE(RecordingInfo::decode(contents(source / "recording.json")).shared);
}

TEST_F(RecordingCopy, aLinkInsideTheFolderIsLeftOutNotFollowed) {
    fs::create_symlink(folder / "secret.txt", source / "transcript.md");
    fs::create_directory_symlink(folder.path(), source / "everything");
    LogCapture log;
    ASSERT_TRUE(std::holds_alternative<std::string>(copyRecordingIntoLibrary(source.string(), library, std::nullopt)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(library.folder("Call") / "transcript.md")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(library.folder("Call") / "everything")));
    EXPECT_TRUE(log.contains("is a symbolic link and was not copied"));
}

TEST_F(RecordingCopy, givenNotesReplaceTheSummaryAndMissingOnesLeaveIt) {
    std::ofstream(folder / "notes.md") << "# Better notes\n";
    copyRecordingIntoLibrary(source.string(), library, (folder / "notes.md").string());
    EXPECT_EQ(contents(library.folder("Call") / "summary.md"), "# Better notes\n");

    LogCapture log;
    const auto second = copyRecordingIntoLibrary(source.string(), library, (folder / "missing.md").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    EXPECT_EQ(contents(library.folder(std::get<std::string>(second)) / "summary.md"), "# Own notes\n");
    EXPECT_TRUE(log.contains("--notes names no file"));
}

TEST_F(RecordingCopy, badRecordingArgumentsAreRefusedWithAWarning) {
    fs::create_directory_symlink(source, folder / "user" / "Linked");
    std::ofstream(folder / "user" / "plain.txt") << "a file";
    struct Case {
        const char* name;
        std::string argument;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "is empty"},
        {"dot", ".", "names no recording folder"},
        {"dot dot", "..", "names no recording folder"},
        {"a path ending in dot dot", (folder / "user" / "Call" / "..").string(), "names no recording folder"},
        {"the root", "/", "names no recording folder"},
        {"a link", (folder / "user" / "Linked").string(), "is a symbolic link"},
        {"a file", (folder / "user" / "plain.txt").string(), "is not a folder"},
        {"missing", (folder / "user" / "Gone").string(), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto result = copyRecordingIntoLibrary(c.argument, library, std::nullopt);
        ASSERT_TRUE(std::holds_alternative<RecordingCopyRefusal>(result));
        EXPECT_NE(std::get<RecordingCopyRefusal>(result).reason.find(c.reason), std::string::npos)
            << std::get<RecordingCopyRefusal>(result).reason;
        EXPECT_TRUE(log.contains("warning: design: --recording"));
    }
    EXPECT_FALSE(fs::exists(library.root) && !fs::is_empty(library.root));
}

TEST_F(RecordingCopy, aTakenNameGetsTheNextNumberAndATrailingSlashIsTheSameFolder) {
    const auto first = copyRecordingIntoLibrary(source.string(), library, std::nullopt);
    const auto second = copyRecordingIntoLibrary(source.string() + "/", library, std::nullopt);
    const auto third = copyRecordingIntoLibrary(source.string(), library, std::nullopt);
    EXPECT_EQ(std::get<std::string>(first), "Call");
    EXPECT_EQ(std::get<std::string>(second), "Call 2");
    EXPECT_EQ(std::get<std::string>(third), "Call 3");
    for (const char* id : {"Call", "Call 2", "Call 3"}) EXPECT_EQ(library.folder(id).parent_path(), library.root);
}

} // namespace
} // namespace tovrin
