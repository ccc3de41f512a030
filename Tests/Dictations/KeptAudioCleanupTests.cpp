#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/KeptAudioCleanup.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Entry = DictationHistory::Entry;
using std::chrono::seconds;

const Date now = Date(seconds(1769850300));

class KeptAudioCleanupTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    DictationHistory history{folder / "support/dictations.json", folder / "support/dictation-audio",
                             [] { return HistoryRetention::month; }, [] { return now; }};
    UserDefaults defaults{folder / "defaults.json"};
    int notifications = 0;
    KeptAudioCleanup cleanup{.notes = VoiceNotes{RecordingLibrary{folder / "recordings"}},
                             .history = history,
                             .pendingFile = folder / "support/audio-cleanup-pending.json",
                             .defaults = defaults,
                             .removed = [this] { ++notifications; },
                             .now = [] { return now; }};
    RecordingInfo note;
    fs::path noteAudio;
    fs::path entryAudio;

    void SetUp() override {
        note = cleanup.notes.library.create(now, RecordingInfo::Kind::voiceNote);
        cleanup.notes.library.save(note);
        noteAudio = cleanup.notes.library.folder(note.id) / note.videoFile;
        std::ofstream(noteAudio) << "aac";
        std::ofstream(cleanup.notes.library.folder(note.id) / "waveform.json") << "[]";
        ASSERT_TRUE(history.save({Entry{.id = "A", .date = now, .text = "t", .audioFile = "A.m4a"}}));
        fs::create_directories(history.audioFolder());
        entryAudio = history.audioFolder() / "A.m4a";
        std::ofstream(entryAudio) << "aac";
    }
    bool noteHasAudio() const { return !cleanup.notes.library.load(note.id)->videoFile.empty(); }
};

TEST_F(KeptAudioCleanupTest, removesOnlyTheAudioAskedFor) {
    cleanup.removeKeptAudio(true, false);
    EXPECT_FALSE(fs::exists(noteAudio));
    EXPECT_FALSE(noteHasAudio());
    EXPECT_EQ(cleanup.notes.library.load(note.id)->bytes, 0);
    EXPECT_FALSE(fs::exists(cleanup.notes.library.folder(note.id) / "waveform.json"));
    EXPECT_TRUE(fs::exists(entryAudio));

    cleanup.removeKeptAudio(false, true);
    EXPECT_FALSE(fs::exists(entryAudio));
    EXPECT_EQ(history.load()[0].audioFile, std::nullopt);
    EXPECT_EQ(history.load()[0].text, "t");
    EXPECT_EQ(notifications, 2);
}

TEST_F(KeptAudioCleanupTest, aCompleteSuccessLeavesNoRequestBehind) {
    std::ofstream(cleanup.pendingFile) << R"({"voiceNotes":true})";
    defaults.set(KeptAudioCleanup::defaultsKey, Json{{"voiceNotes", true}});
    LogCapture log;
    cleanup.removeKeptAudio(false, false);
    EXPECT_FALSE(fs::exists(cleanup.pendingFile));
    EXPECT_FALSE(defaults.value(KeptAudioCleanup::defaultsKey));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"dictation audio: deleted after confirmation"});
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(fs::exists(noteAudio)) << "neither flag removes no audio";
}

TEST_F(KeptAudioCleanupTest, whatCannotBeDeletedStaysPendingForTheNextLaunch) {
    cleanup.moveAudio = [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
    LogCapture log;
    cleanup.removeKeptAudio(true, false);
    cleanup.moveAudio = moveDictationAudio;
    EXPECT_TRUE(fs::exists(noteAudio));
    EXPECT_EQ(json::parse(readFile(cleanup.pendingFile).value()), (Json{{"voiceNotes", true}, {"dictations", false}}));
    EXPECT_EQ(defaults.value(KeptAudioCleanup::defaultsKey), (Json{{"voiceNotes", true}, {"dictations", false}}));
    EXPECT_TRUE(log.contains("dictation audio: some couldn't be deleted; retried at launch"));
    cleanup.retryPending();
    EXPECT_FALSE(fs::exists(noteAudio));
    EXPECT_TRUE(fs::exists(entryAudio)) << "the retry asks for voice notes only";
}

TEST_F(KeptAudioCleanupTest, theLaunchRetryReadsBothPlacesAndTrustsNoBadFile) {
    const struct {
        const char* name;
        std::optional<std::string> file;
        std::optional<Json> defaultsValue;
        bool voiceNotesGone;
        bool dictationsGone;
    } cases[] = {
        {"nothing pending", std::nullopt, std::nullopt, false, false},
        {"the file alone", R"({"dictations":true})", std::nullopt, false, true},
        {"the defaults alone", std::nullopt, Json{{"voiceNotes", true}}, true, false},
        {"an array falls back to the defaults", "[true]", Json{{"dictations", true}}, false, true},
        {"non-Booleans fall back to the defaults", R"({"voiceNotes":"yes"})", Json{{"dictations", true}}, false, true},
        {"the flags of both are ORed", R"({"voiceNotes":true})", Json{{"dictations", true}}, true, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SetUp();
        fs::remove(cleanup.pendingFile);
        defaults.remove(KeptAudioCleanup::defaultsKey);
        if (testCase.file) std::ofstream(cleanup.pendingFile) << *testCase.file;
        if (testCase.defaultsValue) defaults.set(KeptAudioCleanup::defaultsKey, *testCase.defaultsValue);
        cleanup.retryPending();
        EXPECT_EQ(!fs::exists(noteAudio), testCase.voiceNotesGone);
        EXPECT_EQ(!fs::exists(entryAudio), testCase.dictationsGone);
        if (testCase.file || testCase.defaultsValue) {
            EXPECT_FALSE(fs::exists(cleanup.pendingFile));
            EXPECT_FALSE(defaults.value(KeptAudioCleanup::defaultsKey));
        }
    }
}

TEST_F(KeptAudioCleanupTest, aPendingFileThatIsALinkIsReplacedNotWrittenThrough) {
    std::ofstream(folder / "elsewhere.json") << "keep";
    fs::create_symlink(folder / "elsewhere.json", cleanup.pendingFile);
    // A record naming audio outside its folder is left alone, so the request stays pending.
    std::ofstream(folder / "recordings/outside.m4a") << "keep";
    note.videoFile = "../outside.m4a";
    cleanup.notes.library.save(note);
    cleanup.removeKeptAudio(true, false);
    EXPECT_EQ(readFile(folder / "recordings/outside.m4a"), "keep");
    EXPECT_EQ(readFile(folder / "elsewhere.json"), "keep");
    EXPECT_FALSE(fs::is_symlink(cleanup.pendingFile));
    EXPECT_EQ(json::parse(readFile(cleanup.pendingFile).value()), (Json{{"voiceNotes", true}, {"dictations", false}}));
}

} // namespace
} // namespace tovrin
