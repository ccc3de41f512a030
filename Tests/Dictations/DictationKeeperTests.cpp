#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/DictationKeeper.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;
using std::chrono::seconds;

const Date now = Date(seconds(1769850300));

class DictationKeeperTest : public ::testing::Test {
public:
    TemporaryFolder folder;
    DictationSettings settings;
    DictationHistory history{folder / "support/dictations.json", folder / "support/dictation-audio",
                             [this] { return settings.history; }};
    FakePasteboard pasteboard;
    ManualMainQueue mainQueue;
    std::vector<std::function<void()>> background; // encodings waiting to run
    bool holdWrites = false; // history writes run at once unless held
    std::vector<std::function<void()>> writes;
    bool encoderFails = false;
    std::vector<RecordingInfo> voiceNotes;
    int historyChanges = 0;
    std::unique_ptr<DictationKeeper> keeper;

    void SetUp() override {
        fs::create_directories(folder / "recordings");
        history.onChange = [this] { ++historyChanges; };
        makeKeeper();
    }

    // `writer`, when given, runs the history writes instead of the fixture's own.
    void makeKeeper(DictationKeeper::Background writer = {}) {
        keeper = std::make_unique<DictationKeeper>(DictationKeeper::Services{
            .history = history,
            .notes = VoiceNotes{RecordingLibrary{folder / "recordings"}},
            .settings = [this] { return settings; },
            .pasteboard = pasteboard,
            .mainQueue = mainQueue,
            .background = [this](std::function<void()> task) { background.push_back(std::move(task)); },
            .historyWrites = writer ? std::move(writer)
                                    : DictationKeeper::Background([this](std::function<void()> task) {
                                          if (holdWrites) writes.push_back(std::move(task));
                                          else task();
                                      }),
            .encode =
                [this](const std::vector<float>& samples, const fs::path& file) {
                    if (encoderFails) return false;
                    std::ofstream(file) << "aac:" << samples.size();
                    return true;
                },
        });
        keeper->onVoiceNote = [this](const RecordingInfo& note) { voiceNotes.push_back(note); };
    }

    // Runs the waiting encodings, then what they post back to the main thread.
    void finishEncodings() {
        auto tasks = std::move(background);
        background.clear();
        for (auto& task : tasks) task();
        mainQueue.runPending();
    }

    static FinishedDictation dictation(std::string text, Kept kept, Date date = now) {
        return FinishedDictation{.text = std::move(text),
                                 .samples = std::vector<float>(1600, 0.1f),
                                 .date = date,
                                 .kept = kept,
                                 .app = "Notes",
                                 .reason = std::nullopt};
    }

    std::vector<RecordingInfo> libraryNotes() const { return RecordingLibrary{folder / "recordings"}.all(); }
    std::vector<std::string> audioNames() const {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(history.audioFolder(), error), end; !error && it != end; ++it) {
            names.push_back(it->path().filename().string());
        }
        return names;
    }
};

TEST_F(DictationKeeperTest, aPastedDictationBecomesAnEntryWithItsAudioWhenKept) {
    settings.keepDictationAudio = true;
    EXPECT_EQ(keeper->keep(dictation("  Buy milk \n", Kept::pasted)), std::nullopt);
    auto entries = history.load();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Buy milk");
    EXPECT_EQ(entries[0].app, "Notes");
    EXPECT_EQ(entries[0].id.size(), 36u);
    EXPECT_EQ(entries[0].audioFile, std::nullopt);
    EXPECT_TRUE(keeper->isEncoding());

    finishEncodings();
    entries = history.load();
    EXPECT_EQ(entries[0].audioFile, entries[0].id + ".m4a");
    EXPECT_EQ(audioNames(), std::vector<std::string>{entries[0].id + ".m4a"});
    EXPECT_FALSE(keeper->isEncoding());
    EXPECT_EQ(historyChanges, 2);
}

TEST_F(DictationKeeperTest, whatTheRetentionAndTheTextLeaveBehind) {
    const struct {
        const char* name;
        HistoryRetention retention;
        Kept kept;
        std::string text;
        std::size_t entries;
        std::size_t notes;
        std::optional<Kept> entryKept;
    } cases[] = {
        {"copied with no history becomes a note", HistoryRetention::off, Kept::copied, "hi", 0, 1, std::nullopt},
        {"copied with a history stays copied", HistoryRetention::week, Kept::copied, "hi", 1, 0, Kept::copied},
        {"pasted with no history leaves nothing", HistoryRetention::off, Kept::pasted, "hi", 0, 0, std::nullopt},
        {"white space makes no entry", HistoryRetention::month, Kept::pasted, " \n ", 0, 0, std::nullopt},
        {"white space still makes its note", HistoryRetention::month, Kept::voiceNote, " \n", 0, 1, std::nullopt},
        {"a note has its entry", HistoryRetention::month, Kept::voiceNote, "hi", 1, 1, Kept::voiceNote},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        history.eraseAll();
        fs::remove_all(folder / "recordings");
        settings.history = testCase.retention;
        settings.keepDictationAudio = true;
        const fs::path spool = folder / "dictation.f32";
        std::ofstream(spool) << "samples";
        auto finished = dictation(testCase.text, testCase.kept);
        finished.spool = spool;
        const auto noteID = keeper->keep(finished);
        finishEncodings();
        EXPECT_FALSE(fs::exists(spool)) << "kept or not, the spool is done with";
        const auto entries = history.load();
        EXPECT_EQ(entries.size(), testCase.entries);
        EXPECT_EQ(libraryNotes().size(), testCase.notes);
        EXPECT_EQ(noteID.has_value(), testCase.notes == 1);
        if (testCase.entryKept && !entries.empty()) {
            EXPECT_EQ(entries[0].kept, *testCase.entryKept);
            EXPECT_EQ(entries[0].noteID, noteID);
        }
        if (testCase.entries == 0) {
            EXPECT_TRUE(audioNames().empty());
        }
    }
}

// A voice note that cannot be saved puts the words on the clipboard and the entry says they
// were copied. A password field's words stay off the history even then: its entry holds no
// text and no audio, and the clipboard hides them from clipboard managers.
TEST_F(DictationKeeperTest, aVoiceNoteThatCannotBeSavedGoesToTheClipboard) {
    fs::remove_all(folder / "recordings");
    std::ofstream(folder / "recordings") << "a file where the folder should be";
    settings.keepDictationAudio = true;
    struct Case {
        const char* name;
        std::optional<SaveReason> reason;
        std::vector<PasteboardMarker> markers;
        std::string entryText;
        bool audio;
    };
    const Case cases[] = {
        {"nothing focused", std::nullopt, {}, "hunter2", true},
        {"a password field", SaveReason::secureField, {PasteboardMarker::concealed}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(history.file());
        LogCapture log;
        auto words = dictation("hunter2 ", Kept::voiceNote);
        words.reason = c.reason;
        EXPECT_EQ(keeper->keep(words), std::nullopt);
        EXPECT_EQ(pasteboard.text(), "hunter2 ") << "exactly as received";
        EXPECT_EQ(pasteboard.markers, c.markers);
        EXPECT_TRUE(log.contains("voice note: cannot save: "));
        finishEncodings();
        const auto entries = history.load();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kept, Kept::copied);
        EXPECT_EQ(entries[0].reason, c.reason);
        EXPECT_EQ(entries[0].noteID, std::nullopt);
        EXPECT_EQ(entries[0].text, c.entryText);
        EXPECT_EQ(entries[0].audioFile.has_value(), c.audio);
        if (c.audio) {
            EXPECT_EQ(entries[0].audioFile, entries[0].id + ".m4a");
        }
        if (c.reason) {
            EXPECT_EQ(readFile(history.file()).value_or("").find("hunter2"), std::string::npos);
        }
    }
}

// The words meant for a password field are written once, into their note's transcript; the
// history's entry is marked and points at the note.
TEST_F(DictationKeeperTest, aPasswordFieldsWordsStayInTheirNoteOnly) {
    settings.keepDictationAudio = true;
    auto secret = dictation("hunter2", Kept::voiceNote);
    secret.reason = SaveReason::secureField;
    const auto noteID = keeper->keep(secret);
    ASSERT_TRUE(noteID);
    finishEncodings();
    const auto entries = history.load();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].reason, SaveReason::secureField);
    EXPECT_EQ(entries[0].noteID, noteID);
    EXPECT_EQ(entries[0].text, "");
    EXPECT_EQ(readFile(history.file()).value_or("").find("hunter2"), std::string::npos) << *readFile(history.file());
    EXPECT_NE(readFile(folder / "recordings" / *noteID / "transcript.md").value_or("").find("hunter2"),
              std::string::npos);
}

// A dictation whose focus could not be read is pasted or copied as any other, but the history
// keeps neither its words nor its audio beside it: the field may have been a password field.
TEST_F(DictationKeeperTest, aDictationOfAnUnreadFocusKeepsNoWordsInTheHistory) {
    settings.keepDictationAudio = true;
    for (const Kept kept : {Kept::pasted, Kept::copied}) {
        auto unread = dictation("hunter2", kept);
        unread.keepsNoWords = true;
        keeper->keep(unread);
    }
    finishEncodings();
    const auto entries = history.load();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.text, "");
        EXPECT_FALSE(entry.audioFile);
    }
    EXPECT_NE(entries[0].kept, entries[1].kept) << "each kept as it was delivered";
    EXPECT_EQ(readFile(history.file()).value_or("").find("hunter2"), std::string::npos) << *readFile(history.file());
}

TEST_F(DictationKeeperTest, anUnreadableHistoryIsSetAsideBeforeTheNewEntryReplacesIt) {
    fs::create_directories(history.file().parent_path());
    std::ofstream(history.file()) << "[{\"text\": 5}]";
    keeper->keep(dictation("words", Kept::pasted));
    EXPECT_EQ(readFile(history.file().parent_path() / "dictations.unreadable.json"), "[{\"text\": 5}]");
    ASSERT_EQ(history.load().size(), 1u);

    fs::remove_all(history.file());
    fs::create_directories(history.file() / "inside");
    keeper->keep(dictation("lost", Kept::pasted));
    EXPECT_TRUE(fs::is_directory(history.file())) << "what cannot be read is not replaced";
}

TEST_F(DictationKeeperTest, agesAreMeasuredFromTheDictationsOwnDate) {
    ASSERT_TRUE(history.save({Entry{.id = "older", .date = now - seconds(75 * 86400), .text = "t"},
                              Entry{.id = "near", .date = now - seconds(60 * 86400), .text = "t"}}));
    keeper->keep(dictation("late", Kept::pasted, now - seconds(40 * 86400)));
    auto entries = history.load();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "late");
    EXPECT_EQ(entries[1].id, "near");
    history.prune(now);
    EXPECT_TRUE(history.load().empty());
}

TEST_F(DictationKeeperTest, aFullHistoryDropsItsOldestEntryWithItsAudio) {
    settings.history = HistoryRetention::forever;
    std::vector<Entry> full;
    for (int index = 0; index < 5000; ++index) {
        full.push_back(Entry{.id = "E" + std::to_string(index), .date = now - seconds(index + 1), .text = "t"});
    }
    full.back().audioFile = "E4999.m4a";
    ASSERT_TRUE(history.save(full));
    fs::create_directories(history.audioFolder());
    std::ofstream(history.audioFolder() / "E4999.m4a") << "aac";
    keeper->keep(dictation("newest", Kept::pasted));
    const auto entries = history.load();
    ASSERT_EQ(entries.size(), 5000u);
    EXPECT_EQ(entries.front().text, "newest");
    EXPECT_EQ(entries.back().id, "E4998");
    EXPECT_FALSE(fs::exists(history.audioFolder() / "E4999.m4a"));
}

TEST_F(DictationKeeperTest, audioNoLongerWantedWhenItIsReadyIsDeleted) {
    settings.keepDictationAudio = true;
    const struct {
        const char* name;
        std::function<void(DictationKeeperTest&)> meanwhile;
    } cases[] = {
        {"the setting was switched off", [](DictationKeeperTest& test) { test.settings.keepDictationAudio = false; }},
        {"the entry was deleted", [](DictationKeeperTest& test) { test.history.remove(test.history.load()[0].id); }},
        {"the keeper is gone", [](DictationKeeperTest& test) { test.keeper.reset(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        history.eraseAll();
        settings.keepDictationAudio = true;
        if (!keeper) makeKeeper();
        keeper->keep(dictation("words", Kept::pasted));
        testCase.meanwhile(*this);
        finishEncodings();
        EXPECT_TRUE(audioNames().empty());
        for (const auto& entry : history.load()) EXPECT_EQ(entry.audioFile, std::nullopt);
    }
}

TEST_F(DictationKeeperTest, aFailedEncodingLeavesTheEntryWithoutAudio) {
    settings.keepDictationAudio = true;
    encoderFails = true;
    LogCapture log;
    keeper->keep(dictation("words", Kept::pasted));
    finishEncodings();
    EXPECT_EQ(history.load()[0].audioFile, std::nullopt);
    EXPECT_TRUE(log.contains("dictation history: cannot save audio"));
    EXPECT_FALSE(keeper->isEncoding());
}

TEST_F(DictationKeeperTest, quittingWaitsForEveryEncodingIncludingLateOnes) {
    settings.keepDictationAudio = true;
    int done = 0;
    keeper->waitForEncoding([&] { ++done; });
    EXPECT_EQ(done, 1) << "nothing to wait for";

    keeper->keep(dictation("one", Kept::pasted));
    keeper->waitForEncoding([&] { ++done; });
    keeper->keep(dictation("two", Kept::pasted)); // the dictation the quit let finish
    auto first = std::move(background.front());
    background.erase(background.begin());
    first();
    mainQueue.runPending();
    EXPECT_EQ(done, 1) << "the second still runs";
    finishEncodings();
    EXPECT_EQ(done, 2);
}

TEST_F(DictationKeeperTest, theHistoryIsWrittenAwayFromTheDictationAndInOrder) {
    holdWrites = true;
    settings.keepDictationAudio = true;
    fs::create_directories(folder / "spool");
    std::vector<fs::path> spools;
    for (const char* text : {"first", "second"}) {
        spools.push_back(folder / "spool" / (std::string(text) + ".f32"));
        std::ofstream(spools.back()) << "samples";
        auto finished = dictation(text, Kept::pasted, now + seconds(spools.size()));
        finished.spool = spools.back();
        keeper->keep(finished);
    }
    // Both dictations are done with while neither write has run; until it has, a crash
    // leaves each one's spool to be recovered.
    EXPECT_FALSE(fs::exists(history.file()));
    EXPECT_EQ(historyChanges, 0);
    EXPECT_TRUE(fs::exists(spools[0]) && fs::exists(spools[1]));
    ASSERT_EQ(writes.size(), 2u);
    int done = 0;
    keeper->waitForEncoding([&] { ++done; });

    for (auto& write : std::exchange(writes, {})) write();
    mainQueue.runPending();
    auto entries = history.load();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "second");
    EXPECT_EQ(entries[1].text, "first");
    EXPECT_FALSE(fs::exists(spools[0]) || fs::exists(spools[1]));
    EXPECT_EQ(historyChanges, 2);
    EXPECT_EQ(done, 0) << "a quit still waits for the audio";

    // The audio's own writes go the same way, after the entries they name.
    finishEncodings();
    ASSERT_EQ(writes.size(), 2u);
    for (auto& write : std::exchange(writes, {})) write();
    mainQueue.runPending();
    entries = history.load();
    EXPECT_EQ(entries[0].audioFile, entries[0].id + ".m4a");
    EXPECT_EQ(entries[1].audioFile, entries[1].id + ".m4a");
    EXPECT_EQ(historyChanges, 4);
    EXPECT_EQ(done, 1);
}

TEST_F(DictationKeeperTest, keepsInQuickSuccessionOnARealWriterAllLand) {
    // The writer's thread against the main thread's own changes of the same history.
    SerialQueue writer("dictation history test");
    makeKeeper([&writer](std::function<void()> task) { writer.post(std::move(task)); });
    ASSERT_TRUE(history.save({Entry{.id = "gone", .date = now - seconds(10), .text = "t"}}));
    for (int index = 0; index < 20; ++index) {
        keeper->keep(dictation("words " + std::to_string(index), Kept::pasted, now + seconds(index)));
        if (index == 10) history.remove("gone");
    }
    mainQueue.runUntil([&] { return !keeper->isEncoding(); });
    const auto entries = history.load();
    ASSERT_EQ(entries.size(), 20u);
    for (int index = 0; index < 20; ++index)
        EXPECT_EQ(entries[static_cast<std::size_t>(index)].text, "words " + std::to_string(19 - index));
}

TEST_F(DictationKeeperTest, aVoiceNoteGetsItsAudioAfterItIsShown) {
    const auto noteID = keeper->keep(dictation("Call the garage\nabout tyres", Kept::voiceNote));
    ASSERT_TRUE(noteID);
    ASSERT_EQ(voiceNotes.size(), 1u);
    EXPECT_EQ(voiceNotes[0].videoFile, "");
    auto notes = libraryNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Call the garage about tyres");
    EXPECT_EQ(notes[0].source, "Notes");
    EXPECT_DOUBLE_EQ(notes[0].duration, 0.1);
    EXPECT_EQ(notes[0].transcript, RecordingInfo::Stage::done);
    const auto markdown = readFile(folder / "recordings" / *noteID / "transcript.md").value_or("");
    EXPECT_TRUE(markdown.starts_with("# Call the garage about tyres\n")) << markdown;
    EXPECT_NE(markdown.find("Call the garage\nabout tyres"), std::string::npos) << markdown;

    finishEncodings();
    ASSERT_EQ(voiceNotes.size(), 2u);
    const auto audio = RecordingInfo::defaultMediaName(now, RecordingInfo::Kind::voiceNote);
    EXPECT_EQ(voiceNotes[1].videoFile, audio);
    EXPECT_TRUE(fs::exists(folder / "recordings" / *noteID / audio));
    EXPECT_EQ(libraryNotes()[0].videoFile, audio);
}

TEST_F(DictationKeeperTest, voiceNoteAudioSwitchedOffMeanwhileIsDeleted) {
    const auto noteID = keeper->keep(dictation("words", Kept::voiceNote));
    settings.keepVoiceNoteAudio = false;
    finishEncodings();
    EXPECT_EQ(voiceNotes.size(), 1u);
    EXPECT_EQ(libraryNotes()[0].videoFile, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "recordings" / *noteID), fs::directory_iterator()), 2)
        << "recording.json and transcript.md alone";
}

} // namespace
} // namespace tovrin
