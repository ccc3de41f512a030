#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/FileMode.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Entry = DictationHistory::Entry;
using std::chrono::seconds;

const Date now = Date(seconds(1769850300));

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string contents(const fs::path& file) { return readFile(file).value_or("<missing>"); }

void age(const fs::path& item, seconds by) {
    const auto when = std::chrono::file_clock::from_sys(now - by);
    fs::last_write_time(item, when);
}

class DictationHistoryStore : public ::testing::Test {
protected:
    TemporaryFolder folder;
    HistoryRetention retention = HistoryRetention::month;
    Date clock = now;
    int changes = 0;
    DictationHistory history{folder / "support/dictations.json", folder / "support/dictation-audio",
                             [this] { return retention; }, [this] { return clock; }};

    void SetUp() override {
        history.onChange = [this] { ++changes; };
    }

    fs::path audio(const std::string& name) const { return history.audioFolder() / name; }
    void putAudio(const std::string& name) { write(audio(name), "m4a"); }

    static Entry entry(std::string id, seconds ageOf = seconds(0), std::optional<std::string> audioFile = {}) {
        return Entry{.id = std::move(id), .date = now - ageOf, .text = "words", .audioFile = std::move(audioFile)};
    }
};

TEST_F(DictationHistoryStore, savesPrivatelyAndStoresAnEmptyHistoryAsNoFile) {
    LogCapture log;
    ASSERT_TRUE(history.save({entry("A")}));
    EXPECT_EQ(modeOf(history.file()), 0600);
    EXPECT_EQ(modeOf(history.file().parent_path()), 0700);
    EXPECT_EQ(history.load(), std::vector<Entry>{entry("A")});
    ASSERT_TRUE(history.save({}));
    EXPECT_FALSE(fs::exists(history.file()));
    EXPECT_TRUE(history.load().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DictationHistoryStore, readersSeeTheRetentionBeforeThePruneWritesIt) {
    ASSERT_TRUE(history.save({entry("new"), entry("old", seconds(31 * 86400))}));
    EXPECT_EQ(history.entries(now).size(), 1u);
    EXPECT_EQ(history.load().size(), 2u);
}

TEST_F(DictationHistoryStore, neverWritesThroughALinkAtTheFile) {
    write(folder / "elsewhere.json", "[]");
    fs::create_directories(history.file().parent_path());
    fs::create_symlink(folder / "elsewhere.json", history.file());
    LogCapture log;
    EXPECT_FALSE(history.save({entry("A")}));
    EXPECT_EQ(contents(folder / "elsewhere.json"), "[]");
}

TEST_F(DictationHistoryStore, setsAnUnreadableHistoryAsideBeforeOverwritingIt) {
    write(history.file(), "not json");
    LogCapture log;
    ASSERT_TRUE(history.save({entry("A")}));
    const auto copy = history.file().parent_path() / "dictations.unreadable.json";
    EXPECT_EQ(contents(copy), "not json");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"dictation history: unreadable; kept a copy, audio left alone"});
    EXPECT_EQ(history.load(), std::vector<Entry>{entry("A")});

    // A second, different unreadable file gets the name with the seconds.
    write(history.file(), "also not json");
    ASSERT_TRUE(history.save({entry("B")}));
    EXPECT_EQ(contents(history.file().parent_path() / "dictations.unreadable-1769850300.json"), "also not json");

    // A third within the same second is copied too, never over the second.
    write(history.file(), "third");
    ASSERT_TRUE(history.save({entry("B2")}));
    EXPECT_EQ(contents(history.file().parent_path() / "dictations.unreadable-1769850300-2.json"), "third");
    EXPECT_EQ(contents(history.file().parent_path() / "dictations.unreadable-1769850300.json"), "also not json");

    // Bytes already set aside make no new copy and no line.
    write(history.file(), "not json");
    LogCapture quiet;
    ASSERT_TRUE(history.save({entry("C")}));
    EXPECT_TRUE(quiet.lines().empty());
    EXPECT_EQ(history.unreadableCopies().size(), 3u);
}

TEST_F(DictationHistoryStore, aHistoryOver64MiBIsNotReadAndIsSetAsideWhole) {
    // Sparse: as large as it says, without the disk it would take.
    write(history.file(), "[");
    fs::resize_file(history.file(), (64u << 20) + 1);
    EXPECT_TRUE(history.load().empty());
    LogCapture log;
    ASSERT_TRUE(history.save({entry("A")}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"dictation history: larger than 64 MiB; set aside, audio left alone"});
    EXPECT_EQ(fs::file_size(history.file().parent_path() / "dictations.unreadable.json"), (64u << 20) + 1);
    EXPECT_EQ(history.load(), std::vector<Entry>{entry("A")});
}

TEST_F(DictationHistoryStore, refusesToOverwriteAHistoryItCannotRead) {
    // A folder where the file should be cannot be read, as root can read any file.
    fs::create_directories(history.file() / "inside");
    LogCapture log;
    EXPECT_FALSE(history.save({entry("A")}));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"dictation history: unreadable and can't be read to copy; left as it is"});
    EXPECT_TRUE(fs::is_directory(history.file() / "inside"));
    EXPECT_TRUE(history.unreadableCopies().empty());
}

TEST_F(DictationHistoryStore, pruneSweepsOrphansButSparesYoungEncodings) {
    putAudio("stray.m4a");
    putAudio(".encoding-young.m4a");
    putAudio(".encoding-old.m4a");
    age(audio(".encoding-old.m4a"), seconds(2 * 3600));
    age(audio(".encoding-young.m4a"), seconds(60));
    write(audio(".deleting-X/kept.m4a"), "m4a");
    write(audio(".deleting-X/gone.m4a"), "m4a");
    putAudio("kept-but-named.m4a");
    ASSERT_TRUE(history.save({entry("A", seconds(0), "kept.m4a"), entry("B", seconds(0), "kept-but-named.m4a")}));
    changes = 0;

    history.prune(now);

    EXPECT_TRUE(fs::exists(audio("kept.m4a"))) << "moved back out of the staging folder";
    EXPECT_TRUE(fs::exists(audio("kept-but-named.m4a")));
    EXPECT_TRUE(fs::exists(audio(".encoding-young.m4a")));
    EXPECT_FALSE(fs::exists(audio(".encoding-old.m4a")));
    EXPECT_FALSE(fs::exists(audio("stray.m4a")));
    EXPECT_FALSE(fs::exists(audio(".deleting-X")));
    EXPECT_EQ(changes, 0) << "the retention dropped nothing";
}

TEST_F(DictationHistoryStore, pruneDropsWhatTheRetentionNoLongerKeepsWithItsAudio) {
    putAudio("old.m4a");
    putAudio("new.m4a");
    ASSERT_TRUE(history.save({entry("new", seconds(0), "new.m4a"), entry("old", seconds(31 * 86400), "old.m4a")}));
    history.prune(now);
    EXPECT_EQ(history.load(), std::vector<Entry>{entry("new", seconds(0), "new.m4a")});
    EXPECT_FALSE(fs::exists(audio("old.m4a")));
    EXPECT_TRUE(fs::exists(audio("new.m4a")));
    EXPECT_EQ(changes, 1);

    retention = HistoryRetention::off;
    history.prune(now);
    EXPECT_FALSE(fs::exists(history.file())) << "off keeps nothing dated up to the moment";
}

TEST_F(DictationHistoryStore, noAudioIsSweptWhileAnUnreadableHistoryOrItsCopyExists) {
    putAudio("A.m4a");
    write(history.file(), "{broken");
    history.prune(now);
    EXPECT_TRUE(fs::exists(audio("A.m4a")));

    ASSERT_TRUE(history.save({entry("B")})); // sets the broken file aside
    history.prune(now);
    EXPECT_TRUE(fs::exists(audio("A.m4a"))) << "a copy may still name it";

    history.eraseAll();
    EXPECT_FALSE(fs::exists(history.file()));
    EXPECT_FALSE(fs::exists(history.audioFolder()));
    EXPECT_TRUE(history.unreadableCopies().empty());
}

TEST_F(DictationHistoryStore, deleteSelectsOneEntryByItsIdAsRead) {
    write(history.file(), R"([{"id":"X","date":"2026-01-31T09:05:00Z","text":"first","audioFile":"one.m4a"},)"
                          R"({"id":"X","date":"2026-01-31T09:05:00Z","text":"second","audioFile":"two.m4a"}])");
    putAudio("one.m4a");
    putAudio("two.m4a");

    EXPECT_TRUE(history.remove("nobody"));
    EXPECT_EQ(changes, 0);

    EXPECT_TRUE(history.remove("X-2"));
    const auto left = history.load();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "X");
    EXPECT_EQ(left[0].text, "first");
    EXPECT_FALSE(fs::exists(audio("two.m4a")));
    EXPECT_TRUE(fs::exists(audio("one.m4a")));
    EXPECT_EQ(changes, 1);
}

TEST_F(DictationHistoryStore, hostileAudioNamesTouchNothingOutsideTheFolder) {
    write(folder / "support/precious.m4a", "keep me");
    write(folder / "outside/target.m4a", "keep me");
    fs::create_directories(history.audioFolder());
    fs::create_symlink(folder / "outside", audio("link"));
    write(history.file(), R"([{"id":"A","date":"2026-01-31T09:05:00Z","text":"a","audioFile":"../precious.m4a"},)"
                          R"({"id":"B","date":"2026-01-31T09:05:00Z","text":"b","audioFile":"/etc/passwd"},)"
                          R"({"id":"C","date":"2026-01-31T09:05:00Z","text":"c","audioFile":""},)"
                          R"({"id":"../D","date":"2026-01-31T09:05:00Z","text":"d"}])");
    LogCapture log;
    history.nameUnnamedAudio(false);
    for (const char* id : {"A", "B", "C"}) EXPECT_TRUE(history.remove(id));
    history.removeAllAudio();
    history.prune(now);
    EXPECT_EQ(contents(folder / "support/precious.m4a"), "keep me");
    EXPECT_EQ(contents(folder / "outside/target.m4a"), "keep me");
    EXPECT_TRUE(fs::exists("/etc/passwd"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(audio("link")))) << "the orphaned link itself goes";
    EXPECT_TRUE(log.contains("not a plain file name"));
}

TEST_F(DictationHistoryStore, nameUnnamedAudioAdoptsOrDeletes) {
    putAudio("A.m4a");
    ASSERT_TRUE(history.save({entry("A"), entry("B")}));
    history.nameUnnamedAudio(true);
    EXPECT_EQ(history.load()[0].audioFile, "A.m4a");
    EXPECT_EQ(changes, 0);

    ASSERT_TRUE(history.save({entry("A"), entry("B")}));
    const auto before = contents(history.file());
    history.nameUnnamedAudio(false);
    EXPECT_FALSE(fs::exists(audio("A.m4a")));
    EXPECT_EQ(contents(history.file()), before);

    putAudio("A.m4a");
    write(history.file(), "broken");
    history.nameUnnamedAudio(false);
    EXPECT_TRUE(fs::exists(audio("A.m4a"))) << "an unreadable history is left alone";
}

TEST_F(DictationHistoryStore, removeAllAudioKeepsTheTexts) {
    putAudio("A.m4a");
    putAudio(".encoding-C.m4a");
    ASSERT_TRUE(history.save({entry("A", seconds(0), "A.m4a"), entry("B", seconds(0), "missing.m4a"),
                              entry("old", seconds(40 * 86400))}));
    EXPECT_EQ(history.keptAudioCount(), 2u);
    history.removeAllAudio();
    const auto entries = history.load();
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& stored : entries) EXPECT_EQ(stored.audioFile, std::nullopt) << stored.id;
    EXPECT_FALSE(fs::exists(audio("A.m4a")));
    EXPECT_TRUE(fs::exists(audio(".encoding-C.m4a")));
    EXPECT_EQ(history.keptAudioCount(), 0u);
    EXPECT_EQ(history.audioFolderFiles().size(), 0u) << "no staging folder is left";
    EXPECT_EQ(changes, 1);
}

TEST_F(DictationHistoryStore, keptAudioCountLooksOnlyAtWhatTheRetentionShows) {
    ASSERT_TRUE(history.save({entry("new", seconds(0), "new.m4a"), entry("old", seconds(40 * 86400), "old.m4a")}));
    EXPECT_EQ(history.keptAudioCount(), 1u);
    write(history.file(), "broken");
    putAudio("x.m4a");
    putAudio("y.m4a");
    putAudio(".encoding-z.m4a");
    EXPECT_EQ(history.keptAudioCount(), 2u);
    history.removeAllAudio();
    EXPECT_TRUE(history.audioFolderFiles().empty());
    EXPECT_TRUE(fs::exists(audio(".encoding-z.m4a")));
}

TEST_F(DictationHistoryStore, encodingLeftoversGoAtLaunchHoweverYoung) {
    putAudio(".encoding-A.m4a");
    putAudio("A.m4a");
    history.removeEncodingLeftovers();
    EXPECT_FALSE(fs::exists(audio(".encoding-A.m4a")));
    EXPECT_TRUE(fs::exists(audio("A.m4a")));
}

} // namespace
} // namespace tovrin
