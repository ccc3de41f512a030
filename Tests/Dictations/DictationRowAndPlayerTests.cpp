#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationRowModel.hpp"
#include "OrvelCore/Dictations/VoiceNoteViewModel.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;

// Players that open only the files named in `playable` and remember what they were asked.
class FakeAudioPlayers final : public AudioPlayers {
public:
    struct Player final : AudioPlayer {
        explicit Player(FakeAudioPlayers& owner, fs::path path)
            : m_owner(owner)
            , file(std::move(path)) {}
        void play() override { m_owner.events.push_back("play " + file.filename().string()); }
        void stop() override { m_owner.events.push_back("stop " + file.filename().string()); }
        FakeAudioPlayers& m_owner;
        fs::path file;
    };

    std::unique_ptr<AudioPlayer> open(const fs::path& file) override {
        if (!playable.contains(file)) return nullptr;
        auto player = std::make_unique<Player>(*this, file);
        last = player.get();
        return player;
    }
    // Tells the last player's owner that its sound ended, as a playback thread would.
    void finishLast() { last->onFinished(); }

    std::set<fs::path> playable;
    std::vector<std::string> events;
    Player* last = nullptr;
};

void writeText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class DictationRows : public ::testing::Test {
protected:
    DictationRows() {
        page.library = RecordingLibrary{folder / "recordings"};
        page.dictationHistory = &history;
        page.open = [this](const std::string& id) { opened.push_back(id); };
        page.requestTrash = [this](const std::vector<std::string>& ids) { trashed.push_back(ids); };
    }

    RecordingInfo voiceNote(std::string id, std::string videoFile) {
        RecordingInfo note;
        note.id = std::move(id);
        note.kind = RecordingInfo::Kind::voiceNote;
        note.videoFile = std::move(videoFile);
        note.createdAt = sys_days{2026y / March / 3} + 13h + 5min;
        return note;
    }
    std::unique_ptr<DictationRowModel> row(Entry entry) {
        return std::make_unique<DictationRowModel>(page, std::move(entry), audio, pasteboard, queue);
    }

    TemporaryFolder folder;
    DictationHistory history{folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::forever; }};
    DictationsPage page;
    ManualMainQueue queue;
    FakeAudioPlayers players;
    DictationAudioPlayer audio{players, queue};
    FakePasteboard pasteboard;
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> trashed;
};

const Entry pasted{.id = "P", .date = sys_days{2026y / March / 3} + 13h + 5min, .text = "hello there",
                   .kept = Kept::pasted, .app = "Mail", .audioFile = "P.m4a"};

TEST_F(DictationRows, aPastedDictationPlaysItsAudioFromTheHistoryFolder) {
    const auto model = row(pasted);
    EXPECT_FALSE(model->isVoiceNote());
    EXPECT_EQ(model->audioURL(), folder / "dictation-audio/P.m4a");
    EXPECT_EQ(model->voiceNoteID(), std::nullopt);
    EXPECT_EQ(model->keptText(), "Mail");
    EXPECT_EQ(model->contextMenu(),
              (std::vector<DictationRowModel::MenuItem>{
                  {"Copy", DictationRowModel::MenuItem::Action::copy},
                  {"Delete", DictationRowModel::MenuItem::Action::remove, true, true}}));

    page.dictationHistory = nullptr; // a window without a history store
    EXPECT_EQ(row(pasted)->audioURL(), std::nullopt);
}

TEST_F(DictationRows, storedNamesThatAreNotOneNameReachNothing) {
    LogCapture log;
    for (const std::string name : {"../x.m4a", "/etc/passwd", "", "a/b.m4a"}) {
        auto hostile = pasted;
        hostile.audioFile = name;
        EXPECT_EQ(row(hostile)->audioURL(), std::nullopt) << name;
        auto note = pasted;
        note.kept = Kept::voiceNote;
        note.noteID = name;
        page.recordings = {voiceNote(name, "n.m4a")};
        const auto noteRow = row(note);
        EXPECT_EQ(noteRow->audioURL(), std::nullopt) << name;
        page.recordings.clear();
    }
    EXPECT_TRUE(log.contains("not a plain"));
}

TEST_F(DictationRows, aListedVoiceNoteOpensAndGoesToTheTrash) {
    page.recordings = {voiceNote("NOTE", "Tovrin.m4a")};
    Entry note{.id = "N", .date = pasted.date, .text = "remember the milk", .kept = Kept::voiceNote,
               .noteID = "NOTE"};
    const auto model = row(note);
    EXPECT_TRUE(model->isVoiceNote());
    EXPECT_EQ(model->audioURL(), folder / "recordings/NOTE/Tovrin.m4a");
    EXPECT_EQ(model->voiceNoteID(), "NOTE");
    using Action = DictationRowModel::MenuItem::Action;
    EXPECT_EQ(model->contextMenu(), (std::vector<DictationRowModel::MenuItem>{
                                        {"Copy", Action::copy},
                                        {"Open Voice Note", Action::openVoiceNote},
                                        {"Move to Trash", Action::moveToTrash, true, true}}));
    model->openVoiceNote();
    model->perform(Action::moveToTrash);
    EXPECT_EQ(opened, std::vector<std::string>{"NOTE"});
    EXPECT_EQ(trashed, std::vector<std::vector<std::string>>{{"NOTE"}});
}

TEST_F(DictationRows, anUnlistedVoiceNoteStillOnDiskPlaysButOnlyDeletes) {
    for (const char* id : {"GONE", "SILENT"}) fs::create_directories(folder / "recordings" / id);
    RecordingLibrary{folder / "recordings"}.save(voiceNote("GONE", "voice.m4a"));
    Entry note{.id = "N", .date = pasted.date, .text = "x", .kept = Kept::voiceNote, .noteID = "GONE"};
    const auto model = row(note);
    EXPECT_EQ(model->audioURL(), folder / "recordings/GONE/voice.m4a");
    EXPECT_EQ(model->voiceNoteID(), std::nullopt);
    EXPECT_EQ(model->contextMenu().back().action, DictationRowModel::MenuItem::Action::remove);
    model->openVoiceNote();
    EXPECT_TRUE(opened.empty());

    // Without a record on disk (or with one that does not decode) there is nothing to play.
    note.noteID = "MISSING";
    EXPECT_EQ(row(note)->audioURL(), std::nullopt);
    writeText(folder / "recordings/BROKEN/recording.json", "{");
    note.noteID = "BROKEN";
    EXPECT_EQ(row(note)->audioURL(), std::nullopt);
    // A note whose audio was not kept has none either.
    RecordingLibrary{folder / "recordings"}.save(voiceNote("SILENT", ""));
    note.noteID = "SILENT";
    EXPECT_EQ(row(note)->audioURL(), std::nullopt);
}

TEST_F(DictationRows, deleteRemovesTheEntryFromTheHistory) {
    ASSERT_TRUE(history.save({pasted, Entry{.id = "Q", .date = pasted.date, .text = "other"}}));
    row(pasted)->perform(DictationRowModel::MenuItem::Action::remove);
    const auto left = history.load();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "Q");
    page.dictationHistory = nullptr;
    row(left[0])->perform(DictationRowModel::MenuItem::Action::remove); // nothing to delete from
}

TEST_F(DictationRows, copyShowsCopiedForOneAndAHalfSecondsFromTheFirstCopy) {
    const auto model = row(pasted);
    EXPECT_FALSE(model->actionsVisible());
    model->copy();
    EXPECT_EQ(pasteboard.text(), "hello there");
    EXPECT_TRUE(pasteboard.markers.empty());
    EXPECT_EQ(model->copyTitle(), "Copied");
    EXPECT_TRUE(model->actionsVisible());
    queue.advanceBy(1s);
    model->copy();
    queue.advanceBy(500ms); // the first copy's timer ends it
    EXPECT_FALSE(model->copied());
    EXPECT_EQ(model->copyTitle(), "Copy");
    EXPECT_FALSE(model->actionsVisible());
    queue.advanceBy(1s);
    EXPECT_FALSE(model->copied());
}

// The list's keys act on its current row, and a screen reader hears the row and each of its
// buttons with the row's day and time, so that two rows' "Copy" never sound alike, even at the
// same time on two days.
TEST_F(DictationRows, theKeyboardsRowIsHeardByItsTimeAndItsKeysActOnIt) {
    ScopedLocale locale{"en_US", "UTC"};
    page.recordings = {voiceNote("NOTE", "Tovrin.m4a")};
    players.playable = {folder / "dictation-audio/P.m4a", folder / "recordings/NOTE/Tovrin.m4a"};
    auto silent = pasted;
    silent.audioFile.reset();
    auto secret = pasted;
    secret.text = "hunter2";
    secret.reason = SaveReason::secureField;
    const Entry note{.id = "N", .date = pasted.date, .text = "remember the milk", .kept = Kept::voiceNote,
                     .noteID = "NOTE"};
    const struct {
        const char* what;
        Entry entry;
        std::string name, copy, play;
        bool returnOpens, spacePlays;
    } cases[] = {
        {"a pasted dictation with audio", pasted, "Dictation of 1:05\u202FPM on Tue, Mar 3, hello there", "Copy dictation of 1:05\u202FPM on Tue, Mar 3",
         "Play dictation of 1:05\u202FPM on Tue, Mar 3", false, true},
        {"a dictation without audio", silent, "Dictation of 1:05\u202FPM on Tue, Mar 3, hello there", "Copy dictation of 1:05\u202FPM on Tue, Mar 3",
         "Play dictation of 1:05\u202FPM on Tue, Mar 3", false, false},
        {"a password field's", secret, "Dictation of 1:05\u202FPM on Tue, Mar 3, Password field", "Copy dictation of 1:05\u202FPM on Tue, Mar 3",
         "Play dictation of 1:05\u202FPM on Tue, Mar 3", false, true},
        {"a listed voice note", note, "Voice note of 1:05\u202FPM on Tue, Mar 3, remember the milk", "Copy voice note of 1:05\u202FPM on Tue, Mar 3",
         "Play voice note of 1:05\u202FPM on Tue, Mar 3", true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        opened.clear();
        pasteboard.write("", {});
        const auto model = row(each.entry);
        EXPECT_EQ(model->accessibleName(), each.name);
        EXPECT_EQ(model->accessibleName().find("hunter2"), std::string::npos);
        EXPECT_EQ(model->copyAccessibleName(), each.copy);
        EXPECT_EQ(model->playAccessibleName(), each.play);
        EXPECT_EQ(model->expandAccessibleName(), std::nullopt);

        // The keyboard on the row shows its buttons, as the pointer does.
        EXPECT_FALSE(model->actionsVisible());
        model->setSelected(true);
        EXPECT_TRUE(model->actionsVisible());

        // Return opens a voice note; a dictation, which has no page, is copied.
        EXPECT_TRUE(model->activate());
        EXPECT_EQ(opened, each.returnOpens ? std::vector<std::string>{"NOTE"} : std::vector<std::string>{});
        EXPECT_EQ(pasteboard.text(), each.returnOpens ? "" : each.entry.text);

        EXPECT_EQ(model->playFromKeyboard(), each.spacePlays);
        EXPECT_EQ(model->isPlaying(), each.spacePlays);
        if (each.spacePlays) {
            EXPECT_EQ(model->playAccessibleName().rfind("Pause ", 0), 0u);
            model->playFromKeyboard();
            EXPECT_FALSE(model->isPlaying());
        }
        queue.advanceBy(copiedFor);
    }

    // Show more and Show less say which row they unfold.
    const auto model = row(note);
    model->setTruncated(true);
    EXPECT_EQ(model->expandAccessibleName(), "Show more of voice note of 1:05\u202FPM on Tue, Mar 3");
    model->toggleExpanded();
    EXPECT_EQ(model->expandAccessibleName(), "Show less of voice note of 1:05\u202FPM on Tue, Mar 3");
    EXPECT_EQ(model->openAccessibleName(), "Open voice note of 1:05\u202FPM on Tue, Mar 3");

    useInterfaceLanguage("es");
    EXPECT_EQ(row(pasted)->copyAccessibleName(), "Copiar el dictado de las 13:05 del mar, 3 mar");
    EXPECT_EQ(row(secret)->accessibleName(), "Dictado de las 13:05 del mar, 3 mar, Campo de contraseña");
    EXPECT_EQ(row(note)->accessibleName(), "Nota de voz de las 13:05 del mar, 3 mar, remember the milk");
    useInterfaceLanguage("en");

    // The same time a day later is another row, heard as another one.
    auto nextDay = pasted;
    nextDay.date += 24h;
    EXPECT_NE(row(nextDay)->accessibleName(), row(pasted)->accessibleName());
    EXPECT_EQ(row(nextDay)->copyAccessibleName(), "Copy dictation of 1:05\u202FPM on Wed, Mar 4");
}

TEST_F(DictationRows, aPasswordFieldsWordsAreMaskedAndCopiedConcealed) {
    auto secret = pasted;
    secret.text = "hunter2";
    secret.reason = SaveReason::secureField;
    const auto model = row(secret);
    EXPECT_EQ(model->text(), "Password field: not pasted");
    model->copy();
    EXPECT_EQ(pasteboard.text(), "hunter2");
    EXPECT_EQ(pasteboard.markers, std::vector<PasteboardMarker>{PasteboardMarker::concealed});
}

TEST_F(DictationRows, aRowGoneBeforeItsTimerFiresLeavesNoTimer) {
    row(pasted)->copy();
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST_F(DictationRows, showMoreAppearsOnlyForAClampedTextAndFlips) {
    const auto model = row(pasted);
    EXPECT_EQ(model->expandTitle(), std::nullopt);
    model->setTruncated(true);
    EXPECT_EQ(model->expandTitle(), "Show more");
    model->toggleExpanded();
    EXPECT_EQ(model->expandTitle(), "Show less");
    model->toggleExpanded();
    EXPECT_EQ(model->expandTitle(), "Show more");
}

TEST_F(DictationRows, playingFollowsTheSharedPlayer) {
    auto other = pasted;
    other.id = "O";
    other.audioFile = "O.m4a";
    players.playable = {folder / "dictation-audio/P.m4a", folder / "dictation-audio/O.m4a"};
    const auto first = row(pasted);
    const auto second = row(other);
    int redraws = 0;
    const auto connection = first->changed.connect([&] { ++redraws; });
    first->toggleAudio();
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->playTitle(), "Pause");
    EXPECT_TRUE(first->actionsVisible()); // after the pointer left too
    second->toggleAudio();
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(first->playTitle(), "Play");
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(players.events, (std::vector<std::string>{"play P.m4a", "stop P.m4a", "play O.m4a"}));
    EXPECT_EQ(redraws, 2);
}

TEST(DictationAudioPlayer, playsOneSoundAtATime) {
    ManualMainQueue queue;
    FakeAudioPlayers players;
    DictationAudioPlayer player(players, queue);
    players.playable = {"/a.m4a", "/b.m4a"};

    player.toggle("/a.m4a");
    EXPECT_EQ(player.playing(), fs::path("/a.m4a"));
    player.toggle("/a.m4a");
    EXPECT_EQ(player.playing(), std::nullopt);

    player.toggle("/a.m4a");
    player.toggle("/b.m4a");
    EXPECT_EQ(player.playing(), fs::path("/b.m4a"));
    // A file that will not open stops what played, and nothing counts as playing.
    player.toggle("/missing.m4a");
    EXPECT_EQ(player.playing(), std::nullopt);
    EXPECT_EQ(players.events,
              (std::vector<std::string>{"play a.m4a", "stop a.m4a", "stop a.m4a", "play a.m4a", "stop a.m4a",
                                        "play b.m4a", "stop b.m4a"}));
    player.toggle("/missing.m4a");
    EXPECT_EQ(player.playing(), std::nullopt);
}

TEST(DictationAudioPlayer, aSoundPlayedToItsEndClearsPlayingOnTheMainQueue) {
    ManualMainQueue queue;
    FakeAudioPlayers players;
    DictationAudioPlayer player(players, queue);
    players.playable = {"/a.m4a", "/b.m4a"};
    player.toggle("/a.m4a");
    players.finishLast();
    EXPECT_EQ(player.playing(), fs::path("/a.m4a")); // not before the main queue turns
    queue.runPending();
    EXPECT_EQ(player.playing(), std::nullopt);
    player.toggle("/a.m4a"); // from the start again
    EXPECT_EQ(player.playing(), fs::path("/a.m4a"));
    EXPECT_EQ(players.events.back(), "play a.m4a");

    // The end of a sound that was already replaced does not stop its successor.
    players.finishLast();
    player.toggle("/b.m4a");
    queue.runPending();
    EXPECT_EQ(player.playing(), fs::path("/b.m4a"));
}

class VoiceNoteViews : public ::testing::Test {
protected:
    VoiceNoteViews() {
        note.id = "NOTE";
        note.kind = RecordingInfo::Kind::voiceNote;
        note.videoFile = "Tovrin.m4a";
        note.createdAt = sys_days{2026y / March / 3} + 13h + 5min;
        note.duration = 75;
        note.source = "Notes";
    }
    std::unique_ptr<VoiceNoteViewModel> view() {
        auto model = std::make_unique<VoiceNoteViewModel>(note, library, pasteboard, workspace, queue);
        model->onBack = [this] { ++backs; };
        model->requestTrash = [this](const std::vector<std::string>& ids) { trashed.push_back(ids); };
        return model;
    }
    void TearDown() override { setInterfaceLocale("en"); }

    ScopedLocale locale{"en_US", "UTC"};
    TemporaryFolder folder;
    RecordingLibrary library{folder / "recordings"};
    RecordingInfo note;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    ManualMainQueue queue;
    int backs = 0;
    std::vector<std::vector<std::string>> trashed;
};

TEST_F(VoiceNoteViews, theSubtitleHasUpToFourParts) {
    const struct {
        const char* name;
        const char* locale;
        std::optional<std::string> source;
        double duration;
        const char* subtitle;
    } cases[] = {
        {"all four", "en_US", "Notes", 75, "Tue, Mar 3 · 1:05\u202FPM · Dictated in Notes · 1:15"},
        {"no source", "en_US", std::nullopt, 75, "Tue, Mar 3 · 1:05\u202FPM · 1:15"},
        {"no length", "en_US", "Notes", 0, "Tue, Mar 3 · 1:05\u202FPM · Dictated in Notes"},
        {"British", "en_GB", std::nullopt, 0, "Tue, 3 Mar · 13:05"},
        {"Spanish: no full stops", "es_ES", std::nullopt, 0, "mar, 3 mar · 13:05"},
    };
    for (const auto& testCase : cases) {
        setInterfaceLocale(testCase.locale);
        note.source = testCase.source;
        note.duration = testCase.duration;
        EXPECT_EQ(view()->subtitle(), testCase.subtitle) << testCase.name;
    }
}

TEST_F(VoiceNoteViews, copyTextReadsTheTranscriptAfresh) {
    const auto model = view();
    // No transcript: nothing is copied and "Copied" does not show.
    pasteboard.userCopies("kept");
    model->copyText();
    EXPECT_EQ(pasteboard.text(), "kept");
    EXPECT_FALSE(model->copied());

    writeText(folder / "recordings/NOTE/transcript.md", "# Transcript\n\nBuy milk\n");
    EXPECT_EQ(model->transcript(), "Buy milk");
    model->copyText();
    EXPECT_EQ(pasteboard.text(), "Buy milk");
    EXPECT_EQ(model->copyTitle(), "Copied");
    queue.advanceBy(1s);
    writeText(folder / "recordings/NOTE/transcript.md", "# Transcript\n");
    model->copyText(); // only its title line: an empty text is copied
    EXPECT_EQ(pasteboard.text(), "");
    queue.advanceBy(500ms);
    EXPECT_EQ(model->copyTitle(), "Copy Text");
}

TEST_F(VoiceNoteViews, theMoreMenuAndItsActions) {
    using Action = VoiceNoteViewModel::MenuItem::Action;
    auto model = view();
    EXPECT_EQ(model->moreMenu(), (std::vector<VoiceNoteViewModel::MenuItem>{
                                     {"Copy Audio", Action::copyAudio},
                                     {"Show in File Manager", Action::showInFileManager},
                                     {"Move to Trash", Action::moveToTrash, true, true}}));
    model->perform(Action::copyAudio);
    EXPECT_EQ(workspace.clipboard, "file://" + (folder / "recordings/NOTE/Tovrin.m4a").string());
    model->perform(Action::showInFileManager);
    EXPECT_EQ(workspace.revealed, std::vector<fs::path>{folder / "recordings/NOTE"});
    model->perform(Action::moveToTrash);
    EXPECT_EQ(trashed, std::vector<std::vector<std::string>>{{"NOTE"}});
    model->back();
    EXPECT_EQ(backs, 1);

    // Without kept audio: no "Copy Audio", no audio file, and the load key says so.
    note.videoFile = "";
    model = view();
    EXPECT_EQ(model->moreMenu().front().action, Action::showInFileManager);
    EXPECT_EQ(model->audioFile(), std::nullopt);
    EXPECT_EQ(model->loadingKey(), "NOTE|");
}

TEST_F(VoiceNoteViews, hostileNamesReachNothingOutsideTheLibrary) {
    LogCapture log;
    note.videoFile = "../../etc/passwd";
    EXPECT_EQ(view()->audioFile(), std::nullopt);
    note.id = "../elsewhere";
    const auto model = view();
    EXPECT_EQ(model->folder(), std::nullopt);
    EXPECT_EQ(model->transcript(), std::nullopt);
    model->showInFileManager();
    EXPECT_TRUE(workspace.revealed.empty());
    EXPECT_TRUE(log.contains("not a plain"));
}

TEST_F(VoiceNoteViews, spanishTitles) {
    useInterfaceLanguage("es");
    const auto model = view();
    EXPECT_EQ(model->copyTitle(), "Copiar texto");
    EXPECT_EQ(model->moreMenu()[0].title, "Copiar audio");
    useInterfaceLanguage("en");
}

} // namespace
} // namespace tovrin
