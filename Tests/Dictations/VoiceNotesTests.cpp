#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakeMediaWriter.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const Date now = Date(seconds(1769850300));

TEST(VoiceNoteTitle, cutsLongTextsAtAWord) {
    const std::string fortyEight(48, 'a');
    const struct {
        const char* name;
        std::string text;
        std::string title;
    } cases[] = {
        {"48 characters stay whole", std::string(47, 'x') + "y", std::string(47, 'x') + "y"},
        {"the example", "Remember to call the garage about the winter tyres before Friday",
         "Remember to call the garage about the winter…"},
        {"a space at 49 still drops the 48th's word", "aaaa bbbb " + std::string(38, 'c') + " dddd",
         "aaaa bbbb…"},
        {"one long first word", std::string(60, 'w'), std::string(48, 'w') + "…"},
        {"line feeds become spaces", " one\ntwo\n ", "one two"},
        {"empty", "  ", ""},
        {"characters, not bytes", std::string(10, ' ') + "é" + std::string(47, 'e'), "é" + std::string(47, 'e')},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(voiceNoteTitle(testCase.text), testCase.title) << testCase.name;
    }
    EXPECT_EQ(Unicode::characterCount(voiceNoteTitle(std::string(30, 'a') + " " + std::string(30, 'b'))), 31u);
}

TEST(VoiceNoteOfAPasswordField, keepsTheWordsInTheTranscriptOnlyAndCopiesThemConcealed) {
    TemporaryFolder folder;
    VoiceNotes notes{RecordingLibrary{folder / "recordings"}};
    fs::create_directories(notes.library.root);
    const auto secret = notes.save("hunter2 is the password", {}, now, "Firefox", true);
    const auto plain = notes.save("Buy milk", {}, now + seconds(1), "Mail");

    const auto record = readFile(notes.library.file(secret.id, "recording.json"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->find("hunter2"), std::string::npos) << *record;
    EXPECT_NE(record->find("\"secureField\" : true"), std::string::npos) << *record;
    EXPECT_EQ(notes.library.load(secret.id)->title, "Password field: not pasted");
    EXPECT_NE(readFile(notes.library.file(secret.id, "transcript.md"))->find("hunter2 is the password"),
              std::string::npos);
    EXPECT_EQ(readFile(notes.library.file(plain.id, "recording.json"))->find("secureField"), std::string::npos)
        << "other notes' records stay as they were";

    // A copy of the record saved over it keeps the mark.
    RecordingInfo resaved = *notes.library.load(secret.id);
    resaved.secureField = false;
    resaved.keepEdits(*notes.library.load(secret.id));
    EXPECT_TRUE(resaved.secureField);

    const struct {
        const char* name;
        std::string id;
        bool copies;
        std::string text;
        std::vector<PasteboardMarker> markers;
    } cases[] = {
        {"a password field's note", secret.id, true, "hunter2 is the password", {PasteboardMarker::concealed}},
        {"any other note", plain.id, true, "Buy milk", {}},
        {"no such note", "2026-01-01 00.00.00", false, "before", {}},
        {"an id that is no folder name", "../x", false, "before", {}},
    };
    for (const auto& testCase : cases) {
        FakePasteboard pasteboard;
        pasteboard.userCopies("before");
        EXPECT_EQ(notes.copyText(testCase.id, pasteboard), testCase.copies) << testCase.name;
        EXPECT_EQ(pasteboard.text(), testCase.text) << testCase.name;
        EXPECT_EQ(pasteboard.markers, testCase.markers) << testCase.name;
    }
}

class VoiceNotesLaunch : public ::testing::Test {
protected:
    TemporaryFolder folder;
    VoiceNotes notes{RecordingLibrary{folder / "recordings"}};

    RecordingInfo stagedNote(std::optional<std::string> transcript) {
        auto note = notes.library.create(now, RecordingInfo::Kind::voiceNote);
        note.writing = true;
        notes.library.save(note);
        if (transcript) std::ofstream(notes.library.folder(note.id) / "transcript.md") << *transcript;
        return note;
    }
    static void put(const fs::path& file) { std::ofstream(file) << "aac"; }
};

TEST_F(VoiceNotesLaunch, finishesNotesWithWordsAndRemovesEmptyOnes) {
    const auto withWords = stagedNote("# Voice note\n\n**[0:00]** Buy milk");
    const auto empty = stagedNote("# Voice note\n\n");
    const auto missing = stagedNote(std::nullopt);
    LogCapture log;
    EXPECT_EQ(notes.recoverUnfinished(), (VoiceNotes::Recovered{1, 2}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"voice notes: 1 unfinished kept, 2 empty removed"});
    const auto kept = notes.library.load(withWords.id);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->writing);
    EXPECT_EQ(kept->transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(kept->videoFile, "") << "its audio file is not there";
    EXPECT_FALSE(fs::exists(notes.library.folder(empty.id)));
    EXPECT_FALSE(fs::exists(notes.library.folder(missing.id)));

    LogCapture quiet;
    EXPECT_EQ(notes.recoverUnfinished(), (VoiceNotes::Recovered{0, 0}));
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(VoiceNotesLaunch, settlesStagedAudio) {
    auto note = notes.library.create(now, RecordingInfo::Kind::voiceNote);
    const auto audio = note.videoFile;
    note.videoFile.clear();
    notes.library.save(note);
    const auto folder = notes.library.folder(note.id);

    // Moved in by an attachment that could not save the record.
    put(folder / audio);
    notes.settleStagedAudio(nullptr, true, false, now);
    EXPECT_FALSE(fs::exists(folder / audio)) << "not adopted while audio is not kept";
    put(folder / audio);
    notes.settleStagedAudio(nullptr, true, true, now);
    EXPECT_EQ(notes.library.load(note.id)->videoFile, audio);

    // A staged deletion goes back while the record still names it, and goes otherwise.
    fs::rename(folder / audio, folder / (".deleting-" + audio));
    put(folder / ".deleting-other.m4a");
    notes.settleStagedAudio(nullptr, true, true, now);
    EXPECT_TRUE(fs::exists(folder / audio));
    EXPECT_FALSE(fs::exists(folder / (".deleting-" + audio)));
    EXPECT_FALSE(fs::exists(folder / ".deleting-other.m4a"));

    // An encoding ten minutes old survives a clean-up but not a launch.
    put(folder / (".encoding-" + audio));
    fs::last_write_time(folder / (".encoding-" + audio), std::chrono::file_clock::from_sys(now - seconds(600)));
    notes.settleStagedAudio(nullptr, false, true, now);
    EXPECT_TRUE(fs::exists(folder / (".encoding-" + audio)));
    notes.settleStagedAudio(nullptr, false, true, now + seconds(3601));
    EXPECT_FALSE(fs::exists(folder / (".encoding-" + audio)));
    put(folder / (".encoding-" + audio));
    notes.settleStagedAudio(nullptr, true, true, now);
    EXPECT_FALSE(fs::exists(folder / (".encoding-" + audio)));
}

// Fake writers that leave a file where the real ones would write one.
class FileMakingWriters final : public MediaWriterFactory {
public:
    std::unique_ptr<MediaWriter> create(const MediaWriterSettings& settings) override {
        auto writer = fake.create(settings);
        std::ofstream(settings.file) << "m4a";
        return writer;
    }
    FakeMediaWriterFactory fake;
};

TEST(VoiceNoteCompletion, fillsInASampleNoteWithItsAudio) {
    TemporaryFolder folder;
    VoiceNotes notes{RecordingLibrary{folder / "recordings"}};
    fs::create_directories(notes.library.root);
    FileMakingWriters writers;
    const std::vector<float> samples(16000 * 2, 0.1f);

    const auto made = notes.library.create(now, RecordingInfo::Kind::voiceNote);
    const auto note = notes.complete(made, "  Pick up the parcel  ", samples, "Notes", true, writers);
    EXPECT_EQ(note.title, "Pick up the parcel");
    EXPECT_EQ(note.videoFile, made.videoFile);
    EXPECT_DOUBLE_EQ(note.duration, 2.0);
    EXPECT_EQ(note.source, "Notes");
    EXPECT_FALSE(note.writing);
    ASSERT_EQ(writers.fake.files().size(), 1u);
    EXPECT_EQ(writers.fake.files()[0].audio[0].size(), samples.size());
    EXPECT_EQ(fs::status(notes.library.file(note.id, note.videoFile)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto stored = notes.library.load(note.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, note);
    EXPECT_EQ(fs::status(notes.library.folder(note.id)).permissions() & fs::perms::all, fs::perms::owner_all);

    // Audio that cannot be written is left out and the note is still made; no audio asked
    // for, or none to write, names none.
    LogCapture log;
    writers.fake.createError = std::make_exception_ptr(MediaWriterError(MediaWriterError::Case::cannotCreate, "no encoder"));
    const auto silent = notes.complete(notes.library.create(now + seconds(1), RecordingInfo::Kind::voiceNote), "a",
                                       samples, std::nullopt, true, writers);
    EXPECT_EQ(silent.videoFile, "");
    EXPECT_TRUE(log.contains("voice note: cannot save audio: "));
    EXPECT_EQ(notes.complete(notes.library.create(now + seconds(2), RecordingInfo::Kind::voiceNote), "b", samples,
                             std::nullopt, false, writers)
                  .videoFile,
              "");
    EXPECT_EQ(notes.complete(notes.library.create(now + seconds(3), RecordingInfo::Kind::voiceNote), "c", {},
                             std::nullopt, true, writers)
                  .videoFile,
              "");
}

} // namespace
} // namespace tovrin
