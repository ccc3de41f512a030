#include "OrvelCore/Foundation/RecordingLibrary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "Support/FileMode.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Kind = RecordingInfo::Kind;

void writeText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::vector<std::string> idsOf(const std::vector<RecordingInfo>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records)
        ids.push_back(record.id);
    return ids;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordingLibraryTest : public ::testing::Test {
protected:
    TemporaryFolder temporary;
    RecordingLibrary library{temporary / "Videos" / "Tovrin"};

    // A record written by hand into the folder `id`.
    void storeRecord(const std::string& id, std::string_view createdAt, std::string_view extra = "") {
        std::string text = R"({"id": ")" + id + R"(", "createdAt": ")" + std::string(createdAt) + "\"";
        if (!extra.empty()) text += ", " + std::string(extra);
        writeText(library.root / id / "recording.json", text + "}");
    }
};

TEST_F(RecordingLibraryTest, NamesThatAreNotOneComponentAreRefused) {
    const std::string_view bad[] = {"", ".", "..", "a/b", "/etc", "../escape", "a/", std::string_view("a\0b", 3)};
    for (const auto name : bad) {
        SCOPED_TRACE(std::string(name));
        try {
            library.folder(name);
            ADD_FAILURE() << "folder accepted the id";
        } catch (const PathError& error) {
            EXPECT_EQ(error.errorCase(), PathError::Case::notASingleName);
        }
        EXPECT_THROW(library.file(name, "recording.json"), PathError);
        EXPECT_THROW(library.file("2026-01-01 10.00.00", name), PathError);
        EXPECT_THROW(library.load(name), PathError);
        RecordingInfo info;
        info.id = std::string(name);
        EXPECT_THROW(library.save(info), PathError);
    }
    EXPECT_FALSE(fs::exists(temporary / "escape"));
    EXPECT_FALSE(fs::exists(library.root));
}

TEST_F(RecordingLibraryTest, OrdinaryNamesStayInsideTheirFolder) {
    const std::string_view good[] = {"2026-01-01 10.00.00 2", "...", "a..b", ".hidden", "Tovrin 2026-01-01.mp4"};
    for (const auto name : good) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(library.folder(name), library.root / std::string(name));
        EXPECT_EQ(library.file("r", name), library.root / "r" / std::string(name));
    }
}

TEST_F(RecordingLibraryTest, AllIsEmptyWhenThereIsNoRecordingsFolder) {
    EXPECT_TRUE(library.all().empty());
}

TEST_F(RecordingLibraryTest, AllListsReadableFinishedRecordsNewestFirst) {
    storeRecord("b", "2026-02-01T10:00:00Z");
    storeRecord("a", "2026-03-01T10:00:00Z");
    storeRecord("c", "2026-01-01T10:00:00Z");
    storeRecord("same 1", "2026-02-15T10:00:00Z");
    storeRecord("same 2", "2026-02-15T10:00:00Z");
    storeRecord("being written", "2026-04-01T10:00:00Z", R"("writing": true)");
    storeRecord("finished writing", "2025-12-01T10:00:00Z", R"("writing": false)");
    writeText(library.root / "broken" / "recording.json", R"({"createdAt": )");
    writeText(library.root / "wrong type" / "recording.json", R"({"duration": "long"})");
    writeText(library.root / "not an object" / "recording.json", "[]");
    fs::create_directories(library.root / "no record");
    fs::create_directories(library.root / "record is a folder" / "recording.json");
    writeText(library.root / "loose file.json", "{}");

    EXPECT_EQ(idsOf(library.all()), (std::vector<std::string>{"a", "same 2", "same 1", "b", "c", "finished writing"}));
}

TEST_F(RecordingLibraryTest, ARecordTakesTheNameOfTheFolderItIsIn) {
    writeText(library.root / "2026-01-05 10.00.00 copy" / "recording.json",
              R"({"id": "../elsewhere", "title": "Copied"})");
    const auto records = library.all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, "2026-01-05 10.00.00 copy");
    EXPECT_EQ(records[0].title, "Copied");
    EXPECT_EQ(library.load("2026-01-05 10.00.00 copy")->id, "2026-01-05 10.00.00 copy");
}

TEST_F(RecordingLibraryTest, LoadReadsOneRecordAsItIsOnDisk) {
    storeRecord("r", "2026-01-05T09:00:00Z", R"("writing": true)");
    writeText(library.root / "broken" / "recording.json", "{");
    ASSERT_TRUE(library.load("r"));
    EXPECT_TRUE(library.load("r")->writing);
    EXPECT_FALSE(library.load("broken"));
    EXPECT_FALSE(library.load("missing"));
}

TEST_F(RecordingLibraryTest, CreateMakesAPrivateFolderNamedAfterTheDate) {
    const Date date = *parseISO8601("2026-05-06T07:08:09Z") + std::chrono::milliseconds(400);
    const std::string name = posixDateString(date, "yyyy-MM-dd HH.mm.ss");

    const RecordingInfo info = library.create(date, Kind::audio);
    EXPECT_EQ(info.id, name);
    EXPECT_EQ(info.kind, Kind::audio);
    EXPECT_EQ(info.createdAt, *parseISO8601("2026-05-06T07:08:09Z")) << "the date as it will be stored";
    EXPECT_EQ(info.videoFile, RecordingInfo::defaultMediaName(date, Kind::audio));

    RecordingInfo expected;
    expected.id = info.id;
    expected.createdAt = info.createdAt;
    expected.kind = info.kind;
    expected.videoFile = info.videoFile;
    EXPECT_EQ(info, expected) << "every other field at its default";

    EXPECT_EQ(modeOf(library.root), 0700u);
    EXPECT_EQ(modeOf(library.root / name), 0700u);
    EXPECT_TRUE(entriesOf(library.root / name).empty()) << "the record is not written yet";
}

TEST_F(RecordingLibraryTest, CreateCountsOnWhileTheNameIsTaken) {
    const Date date = *parseISO8601("2026-05-06T07:08:09Z");
    const std::string name = posixDateString(date, "yyyy-MM-dd HH.mm.ss");
    writeText(library.root / (name + " 3"), "a file, not a folder, also takes the name");

    EXPECT_EQ(library.create(date, Kind::screen).id, name);
    EXPECT_EQ(library.create(date, Kind::screen).id, name + " 2");
    EXPECT_EQ(library.create(date, Kind::screen).id, name + " 4");
    EXPECT_EQ(library.create(date, Kind::voiceNote).id, name + " 5");
}

TEST_F(RecordingLibraryTest, CreateFailsWhenTheRecordingsFolderCannotBeMade) {
    writeText(library.root, "in the way");
    try {
        library.create(std::chrono::system_clock::now(), Kind::screen);
        ADD_FAILURE() << "create made a recording";
    } catch (const PathError& error) {
        EXPECT_EQ(error.errorCase(), PathError::Case::notADirectory);
    }
}

TEST_F(RecordingLibraryTest, SaveReplacesOnlyTheRecordPrivately) {
    RecordingInfo info = library.create(*parseISO8601("2026-05-06T07:08:09Z"), Kind::screen);
    writeText(library.file(info.id, "transcript.md"), "# Transcript");
    library.save(info);
    info.title = "Planning";
    info.otherFields["addedByANewerVersion"] = true;
    library.save(info);

    const auto record = library.file(info.id, "recording.json");
    EXPECT_EQ(modeOf(record), 0600u);
    EXPECT_EQ(readFile(record), info.encoded());
    EXPECT_EQ(entriesOf(library.folder(info.id)), (std::vector<std::string>{"recording.json", "transcript.md"}))
        << "no staging file is left and nothing else changes";
    EXPECT_EQ(readFile(library.file(info.id, "transcript.md")), "# Transcript");
    EXPECT_EQ(library.load(info.id), info);
}

TEST_F(RecordingLibraryTest, SaveFailsForARecordingWhoseFolderIsGone) {
    RecordingInfo info;
    info.id = "deleted meanwhile";
    fs::create_directories(library.root);
    EXPECT_THROW(library.save(info), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(library.folder(info.id)));
}

TEST_F(RecordingLibraryTest, WritePrivateReplacesALinkInsteadOfWritingThroughIt) {
    const auto folder = temporary / "recording";
    fs::create_directories(folder);
    writeText(temporary / "outside.md", "keep me");
    fs::create_symlink(temporary / "outside.md", folder / "summary.md");

    RecordingLibrary::writePrivate("# Notes\nCafé ☕", folder / "summary.md");
    EXPECT_EQ(Paths::fileType(folder / "summary.md"), Paths::FileType::regular);
    EXPECT_EQ(modeOf(folder / "summary.md"), 0600u);
    EXPECT_EQ(readFile(folder / "summary.md"), "# Notes\nCafé ☕");
    EXPECT_EQ(readFile(temporary / "outside.md"), "keep me");
}

TEST_F(RecordingLibraryTest, aLinkInsideTheRootIsNoRecordingWhileALinkedRootIs) {
    storeRecord("2026-01-02 10.00.00", "2026-01-02T10:00:00Z");
    writeText(temporary / "elsewhere/recording.json", R"({"createdAt": "2026-01-03T10:00:00Z"})");
    fs::create_symlink(temporary / "elsewhere", library.root / "2026-01-03 10.00.00");
    const LogCapture log;
    EXPECT_EQ(idsOf(library.all()), std::vector<std::string>{"2026-01-02 10.00.00"});
    EXPECT_EQ(idsOf(library.all()), std::vector<std::string>{"2026-01-02 10.00.00"});
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("2026-01-03 10.00.00 is a symbolic link, not a recording folder; "
                                                 "skipped") != std::string::npos;
                            }),
              1)
        << "every listing skips the link, the log says so once";

    // A recordings folder on another disk, reached through a link, is the normal case.
    fs::create_symlink(library.root, temporary / "linked root");
    const RecordingLibrary throughLink{temporary / "linked root"};
    EXPECT_EQ(idsOf(throughLink.all()), std::vector<std::string>{"2026-01-02 10.00.00"});
}

TEST_F(RecordingLibraryTest, aFolderSwappedForALinkBeforeAWriteIsRefused) {
    const auto info = library.create(std::chrono::sys_days(std::chrono::year(2026) / 1 / 2), Kind::screen);
    fs::create_directory(temporary / "elsewhere");
    fs::remove(library.folder(info.id));
    fs::create_symlink(temporary / "elsewhere", library.folder(info.id));
    EXPECT_THROW(library.save(info), fs::filesystem_error);
    EXPECT_THROW(RecordingLibrary::writePrivate("notes", library.file(info.id, "summary.md")), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(temporary / "elsewhere")) << "written through the link";
}

TEST_F(RecordingLibraryTest, aRecordFarLargerThanAnyRecordIsNotRead) {
    storeRecord("2026-01-02 10.00.00", "2026-01-02T10:00:00Z",
                R"("title": ")" + std::string(5 * 1024 * 1024, 'a') + "\"");
    storeRecord("2026-01-03 10.00.00", "2026-01-03T10:00:00Z", R"("title": "small")");
    const LogCapture log;
    EXPECT_EQ(idsOf(library.all()), std::vector<std::string>{"2026-01-03 10.00.00"});
    EXPECT_TRUE(log.contains("recordings: 2026-01-02 10.00.00: recording.json is not read")) << ::testing::PrintToString(log.lines());
}

TEST_F(RecordingLibraryTest, aRecordThatCannotBeDecodedIsLoggedWithItsFolderAndReason) {
    struct Case {
        const char* name;
        const char* id;
        std::string text;
        const char* reason; // in the log line
    };
    const Case cases[] = {
        {"a member of the wrong type", "2026-01-02 10.00.00",
         R"({"id": "x", "createdAt": "2026-01-02T10:00:00Z", "duration": "long"})", "\"duration\""},
        {"not JSON", "2026-01-02 11.00.00", R"({"id": "x", "title": Secret plans})", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(library.root / c.id / "recording.json", c.text);
        const LogCapture log;
        EXPECT_FALSE(library.load(c.id));
        const std::string expected = std::string("recordings: ") + c.id + ": recording.json cannot be read (";
        ASSERT_TRUE(log.contains(expected)) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains(c.reason)) << ::testing::PrintToString(log.lines());
        EXPECT_FALSE(log.contains("Secret")) << "the file's own text stays out of the log";
    }
}

// A library large enough to be read by several threads lists what one thread would: every
// readable record once, newest first, the damaged and unfinished ones left out.
TEST_F(RecordingLibraryTest, aLargeLibraryListsEveryReadableRecordOnceNewestFirst) {
    std::vector<std::string> expected;
    for (int i = 0; i < 2100; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "r%04d", i);
        char createdAt[32];
        std::snprintf(createdAt, sizeof createdAt, "2026-01-01T%02d:%02d:00Z", i / 60 % 24, i % 60);
        if (i % 500 == 7) {
            writeText(library.root / id / "recording.json", "{ not a record");
        } else if (i % 700 == 3) {
            storeRecord(id, createdAt, R"("writing": true)");
        } else {
            storeRecord(id, createdAt);
            expected.push_back(id);
        }
    }
    const auto listed = library.all();
    auto sorted = idsOf(listed);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](const RecordingInfo& a, const RecordingInfo& b) {
        return a.createdAt > b.createdAt || (a.createdAt == b.createdAt && a.id > b.id);
    }));
    EXPECT_EQ(library.allWithUnfinished().size(), expected.size() + 3);
}

} // namespace
} // namespace tovrin
