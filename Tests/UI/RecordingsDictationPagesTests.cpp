// The recordings window hosting its dictation pages: "My dictations" lists the history with
// the voice notes and follows it, and a voice note opens on its own page and leads back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>

#include <fstream>

#include "OrvelCore/Dictations/DictationRowModel.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Dictations/DictationRowView.hpp"
#include "OrvelUI/Dictations/DictationsView.hpp"
#include "OrvelUI/Recordings/DictationScreens.hpp"
#include "OrvelUI/Recordings/RecordingsRoot.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakePlayerController.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeTeamListing.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;

const Date day = sys_days{2026y / March / 3};

class SilentPlayers final : public AudioPlayers {
public:
    std::unique_ptr<AudioPlayer> open(const fs::path&) override { return nullptr; }
};

class WindowDictationPages : public ThemeSheetTest {
protected:
    WindowDictationPages() {
        note.id = "NOTE";
        note.kind = RecordingInfo::Kind::voiceNote;
        note.title = "Garage and tyres";
        note.videoFile = "Tovrin.m4a";
        note.createdAt = day + 11h + 42min;
        note.duration = 83;
        note.source = "Notes";
        fs::create_directories(library.root / note.id);
        library.save(note);
        std::ofstream(library.root / note.id / "transcript.md")
            << "# Transcript\n\nCall the garage about the winter tyres before Friday.\n";
        history.save({
            Entry{.id = "A", .date = day + 14h + 5min, .text = "Move the design review to Thursday afternoon.",
                  .kept = Kept::pasted, .app = "Mail"},
            Entry{.id = "B", .date = day + 11h + 42min, .text = "Call the garage about the winter tyres before Friday.",
                  .kept = Kept::voiceNote, .noteID = "NOTE"},
        });
        Settings named = settings.current();
        named.team.memberName = "Kim Lee";
        settings.save(named);
        history.onChange = [this] { owner.model.reloadDictations(); };
        owner.model.dictationHistory = &history;
        owner.model.now = [] { return day + 15h; };
        owner.makeSurface = [this](RecordingsWindow& window) {
            RecordingsScreens screens;
            provideDictationScreens(screens, window.model,
                                    DictationScreenServices{.mainQueue = queue,
                                                            .audio = audio,
                                                            .pasteboard = pasteboard,
                                                            .workspace = workspace,
                                                            .makePlayer =
                                                                [](const fs::path&) {
                                                                    return std::make_unique<FakePlayerController>();
                                                                },
                                                            .peaks = nullptr});
            auto surface = std::make_unique<QtRecordingsWindow>(window, queue, std::move(screens), &workspace);
            surface->view().confirm = [this](const std::string& title, const std::string&) {
                asked.push_back(title);
                return true;
            };
            last = surface.get();
            return surface;
        };
        owner.applicationActive = [] { return true; };
        owner.model.recycle = [](std::vector<fs::path> folders,
                                 std::function<void(std::optional<std::string>)> completion) {
            for (const auto& gone : folders)
                fs::remove_all(gone);
            completion(std::nullopt);
        };
    }

    void showPlace(RecordingsPlace place) {
        owner.show(std::nullopt, std::nullopt, false);
        owner.model.attachDictationHistory();
        owner.model.show(place);
        settle();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            queue.runPending();
        }
    }
    QWidget* screen() const { return last->view().root().screenWidget(); }
    DictationsScreen* dictations() const { return dynamic_cast<DictationsScreen*>(screen()); }
    VoiceNoteScreen* voiceNote() const { return dynamic_cast<VoiceNoteScreen*>(screen()); }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (auto* row : dictations()->list()->rows())
            ids.push_back(row->model().entry().id);
        return ids;
    }
    DictationRowView* row(const std::string& id) const {
        for (auto* row : dictations()->list()->rows())
            if (row->model().entry().id == id) return row;
        return nullptr;
    }

    ScopedLocale locale{"en_US", "UTC"};
    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    ListingTeamSync team;
    FakeAppAccess access;
    RecordingInfo note;
    DictationHistory history{folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::forever; }};
    SilentPlayers players;
    DictationAudioPlayer audio{players, queue};
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    RecordingsWindow owner{{.mainQueue = queue,
                            .clock = queue,
                            .access = access,
                            .team = team,
                            .settings = settings,
                            .library = library,
                            .live = live}};
    QtRecordingsWindow* last = nullptr;
    std::vector<std::string> asked;
};

TEST_F(WindowDictationPages, myDictationsListsTheHistoryAndFollowsItsChanges) {
    showPlace(RecordingsPlace::dictations);
    ASSERT_NE(dictations(), nullptr) << "the place shows a placeholder";
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"A", "B"}));
    expectGoldenInBothAppearances(last->view(), "recordings-window-dictations");

    // A change that leaves the list alone keeps the rows, with what the user opened in them.
    DictationRowView* kept = row("A");
    ++owner.model.askFocus;
    owner.model.changed.emit();
    settle();
    EXPECT_EQ(row("A"), kept);

    // A new dictation shows without leaving the page.
    auto entries = history.load();
    entries.insert(entries.begin(), Entry{.id = "C", .date = day + 14h + 50min, .text = "Book the dentist.",
                                          .kept = Kept::copied, .app = "Firefox"});
    history.save(entries);
    history.onChange(); // as the dictation keeper announces what it stored
    settle();
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"C", "A", "B"}));

    // A row's delete removes it from the history and the list at once.
    row("A")->model().perform(DictationRowModel::MenuItem::Action::remove);
    settle();
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(history.load().size(), 2u);

    // The window's search filters the list.
    owner.model.search = "garage";
    owner.model.searching = true;
    owner.model.changed.emit();
    settle();
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"B"}));
}

TEST_F(WindowDictationPages, aVoiceNoteOpensOnItsPageAndLeadsBackOrToTheTrash) {
    showPlace(RecordingsPlace::dictations);
    ASSERT_NE(dictations(), nullptr);
    DictationRowView* noteRow = row("B");
    ASSERT_NE(noteRow, nullptr);
    ASSERT_NE(noteRow->openButton(), nullptr) << "a voice note's row opens it";
    noteRow->openButton()->click();
    settle();
    ASSERT_NE(voiceNote(), nullptr) << "the voice note shows a placeholder";
    EXPECT_EQ(voiceNote()->shownText(), "Call the garage about the winter tyres before Friday.");
    expectGoldenInBothAppearances(last->view(), "recordings-window-voice-note");

    // The record renamed elsewhere shows on the open page.
    RecordingInfo renamed = note;
    renamed.title = "Tyres";
    library.save(renamed);
    owner.model.reload();
    settle();
    ASSERT_NE(voiceNote(), nullptr);
    EXPECT_EQ(voiceNote()->model().info().title, "Tyres");

    voiceNote()->backButton()->click();
    settle();
    ASSERT_NE(dictations(), nullptr) << "back returns to the list it came from";

    row("B")->openButton()->click();
    settle();
    ASSERT_NE(voiceNote(), nullptr);
    voiceNote()->model().perform(VoiceNoteViewModel::MenuItem::Action::moveToTrash);
    settle();
    queue.runUntil([&] { return !fs::exists(library.root / note.id); });
    settle();
    EXPECT_EQ(asked.size(), 1u) << "the move is confirmed first";
    ASSERT_NE(dictations(), nullptr) << "the trashed note's page closes";
    EXPECT_EQ(rowIDs(), (std::vector<std::string>{"A"}));
}

} // namespace
} // namespace tovrin
