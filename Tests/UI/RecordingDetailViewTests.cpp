#include "OrvelUI/Recordings/RecordingDetailView.hpp"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <fstream>
#include <limits>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include <cmath>
#include "OrvelUI/Capture/CaptureViews.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Handoff/SelectionBar.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "OrvelUI/Meetings/MeetingBadgeView.hpp"
#include "OrvelUI/Notes/NotesTextView.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/HistoryList.hpp"
#include "OrvelUI/Recordings/MomentCardView.hpp"
#include "OrvelUI/Recordings/NotesAreaControls.hpp"
#include "OrvelUI/Recordings/SideCardView.hpp"
#include "OrvelUI/Recordings/TaskRowView.hpp"
#include "OrvelUI/Recordings/ProcessingNoteViews.hpp"
#include "OrvelUI/Recordings/RecordingsRoot.hpp"
#include "OrvelUI/Recordings/TitleField.hpp"
#include "OrvelUI/Recordings/TranscriptBodyView.hpp"
#include "OrvelUI/Theme/AudioPlayerCard.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakeTeamListing.hpp"
#include "Support/PNGBytes.hpp"
#include "UI/AskBarTestModels.hpp"
#include "UI/MarkupShownAsWritten.hpp"
#include "UI/RecordingDetailFixture.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Stage = RecordingInfo::Stage;

const std::string notes = R"(<!-- template: meeting -->
The team agreed to move the beta to March and to finish the onboarding docs first. Ana owns the release checklist.

## Notes

- Launch date confirmed for the third of March [1:05]
- The docs need two more weeks; the review moves to the end of the month [2:40]
  - Screenshots are redone after the new theme lands

## Tasks

- Update the release checklist [3:10] <!-- owner: Ana -->
- Send the beta invite to the design partners [4:02]

## Decisions

- Keep the pricing page as it is [5:30]
)";

const std::string transcript = R"(# Launch review

**[0:00]** **Ana:** Thanks for joining. Let's go through the launch plan.

**[1:04]** **Ben:** The third of March works for everyone, so the launch date is confirmed.

**[2:38]** **Ana:** The docs need two more weeks.
)";

MediaReader::Picture poster(int width, int height) {
    MediaReader::Picture picture{.width = width, .height = height};
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &picture.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(50 + 120 * x / width);
            pixel[1] = static_cast<std::uint8_t>(70 + 100 * y / height);
            pixel[2] = 150;
            pixel[3] = 255;
        }
    return picture;
}

// Views of a type, also of types without their own meta-object.
template <class View>
int countOf(QWidget& parent) {
    int count = 0;
    for (QWidget* child : parent.findChildren<QWidget*>())
        if (dynamic_cast<View*>(child)) ++count;
    return count;
}

// Cards are small real pictures (so the popover can show them), GIFs a few marked bytes; any
// card can be made to fail.
class PictureEvidenceRenderer final : public EvidenceRenderer {
public:
    std::string card(const fs::path&, const Caption& caption, const std::optional<CursorTrack>&) override {
        if (failOn && *failOn == caption.text) throw RenderError(RenderError::Case::noFrame);
        return solidPNG(210, 200, QColor(40, 90, 160));
    }
    std::string audioCard(const AudioPeaks&, const Caption& caption) override { return "audio " + caption.text; }
    std::string gif(const fs::path&, const Caption& caption, const std::optional<CursorTrack>&) override {
        return "GIF89a " + caption.text;
    }

    std::optional<std::string> failOn;
};

// The user's answer to the save dialog: a file, or none to cancel.
class AnsweringSavePanel final : public EvidenceSavePanel {
public:
    void choose(const std::string& suggestedName, std::function<void(fs::path)> chosen) override {
        suggested.push_back(suggestedName);
        if (answer) chosen(*answer);
    }
    std::optional<fs::path> answer;
    std::vector<std::string> suggested;
};

class RecordingDetailViews : public RecordingDetailFixture {
protected:
    RecordingInfo add(const std::string& id, std::function<void(RecordingInfo&)> edit) {
        RecordingInfo info;
        info.id = id;
        info.createdAt = Date(std::chrono::seconds(1'749'990'000));
        info.duration = 372;
        info.width = 1920;
        info.height = 1080;
        info.hasMicrophone = true;
        info.title = "Launch review";
        info.videoFile = id + ".mp4";
        info.transcript = Stage::done;
        info.summary = Stage::done;
        info.summaryEngine = "claude";
        info.summaryModel = "sonnet";
        if (edit) edit(info);
        fs::create_directories(library.root / id);
        library.save(info);
        // The fake reader serves the media; the player is given only a file that is there.
        if (!info.videoFile.empty()) std::ofstream(library.root / id / info.videoFile, std::ios::binary) << "media";
        reader.files[library.root / id / info.videoFile] = {.info = MediaReader::Info{.duration = 372, .width = 320, .height = 180},
                                                            .pictures = {{1.0, poster(320, 180)}, {190.0, poster(320, 180)}}};
        players.playable.insert(library.root / id / info.videoFile);
        return info;
    }

    void write(const std::string& id, const std::string& name, const std::string& text) {
        std::ofstream(library.root / id / name, std::ios::binary) << text;
    }

    // A recording whose notes add twelve more sections, enough for both columns to overflow.
    void addLongNotes(const std::string& id) {
        add(id, {});
        std::string longNotes = notes;
        for (int section = 1; section <= 12; ++section)
            longNotes += "\n## Section " + std::to_string(section) + "\n\n- A point worth keeping about part " + std::to_string(section) + "\n";
        write(id, "summary.md", longNotes);
    }

    RecordingDetailServices services() {
        return RecordingDetailServices{queue, renderQueue, reader, players, &pasteboard, &peaks, &workspace,
                                       [this](const std::string& name) {
                                           suggested.push_back(name);
                                           return exportTarget;
                                       },
                                       ask.get(),
                                       withHandoff ? &settings : nullptr,
                                       withHandoff ? &keychain : nullptr,
                                       withEvidence ? &evidenceTools : nullptr,
                                       &savePanel,
                                       [this](std::function<void()> task) { evidenceWork.push_back(std::move(task)); }};
    }

    std::unique_ptr<RecordingDetailView> open(const std::string& id, int width, int height = 720) {
        model.reload();
        model.opened = OpenRecording::mine(id);
        auto view = std::make_unique<RecordingDetailView>(model, OpenRecording::mine(id), services());
        view->resize(width, height);
        view->show();
        settle();
        return view;
    }

    std::vector<std::string> engineQuestions;
    std::shared_ptr<AskModel> ask = quietAskModel(folder / "ask", queue, engineQuestions);
    std::vector<std::string> suggested;
    std::optional<fs::path> exportTarget;
    // Whether the view is given what the hand-off menus read (the share button and the rest).
    bool withHandoff = false;
    // Whether the view can draw evidence; its drawing waits in `evidenceWork` until the test runs it.
    bool withEvidence = false;
    PictureEvidenceRenderer evidenceRenderer;
    EvidenceTools evidenceTools{.renderer = evidenceRenderer,
                                .mainQueue = queue,
                                .peaks = [](const fs::path&, std::function<void(std::optional<AudioPeaks>)> answer) {
                                    answer(std::nullopt);
                                },
                                .scratchParent = folder / "scratch"};
    AnsweringSavePanel savePanel;
    std::vector<std::function<void()>> evidenceWork;

    void finishEvidenceWork() {
        auto work = std::move(evidenceWork);
        evidenceWork.clear();
        for (auto& task : work) task();
        settle();
    }
};

std::vector<TaskRowView*> taskRows(QWidget& view) {
    std::vector<TaskRowView*> rows;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (auto* row = dynamic_cast<TaskRowView*>(child)) rows.push_back(row);
    return rows;
}

void click(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

std::map<QString, bool> menuEntries(QMenu& menu) {
    std::map<QString, bool> entries;
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) entries[action->text()] = action->isEnabled();
    return entries;
}

QAction* menuEntry(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

TEST_F(RecordingDetailViews, aScreenRecordingWideAndNarrow) {
    add("screen", {});
    write("screen", "summary.md", notes);
    write("screen", "transcript.md", transcript);
    auto wide = open("screen", 860);
    EXPECT_FALSE(wide->isNarrow()) << "860 points are wide";
    EXPECT_EQ(wide->shownNotesState(), NotesColumnState::notes);
    expectPictures(*wide, "detail-screen-860");

    auto* details = wide->findChild<QAbstractButton*>("summary-details");
    ASSERT_TRUE(details);
    details->click();
    settle();
    EXPECT_TRUE(wide->detail().detailsExpanded());
    expectPictures(*wide, "detail-screen-details");

    auto narrow = open("screen", 859);
    EXPECT_TRUE(narrow->isNarrow());
    expectPictures(*narrow, "detail-screen-859");

    model.tab = DetailTab::transcript;
    model.changed.emit();
    settle();
    EXPECT_EQ(wide->shownTranscriptState(), TranscriptColumnState::transcript);
    EXPECT_EQ(countOf<TranscriptBodyView>(*wide), 1);
    expectPictures(*wide, "detail-screen-transcript");
}

// A record that says it lasts 1e300 s is read as 99:59:59; once the media's poster is
// probed, its own length (372 s) is what the subtitle, the scrubber and the timeline go by.
TEST_F(RecordingDetailViews, anAbsurdLengthGivesWayToTheMediasOwn) {
    add("endless", [](RecordingInfo& info) { info.duration = 1e300; });
    write("endless", "summary.md", notes);
    model.reload();
    EXPECT_EQ(RecordingDetail(model, OpenRecording::mine("endless")).duration(), 359999);
    auto view = open("endless", 860);
    settle();
    EXPECT_EQ(view->detail().duration(), 372);
    QStringList lines;
    for (const QLabel* label : view->findChildren<QLabel*>()) lines << label->text();
    EXPECT_TRUE(lines.filter(QStringLiteral("\u00B7 6 min")).size() == 1) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("99:59:59")).isEmpty());
}

TEST_F(RecordingDetailViews, anAudioRecording) {
    add("audio", [](RecordingInfo& info) {
        info.kind = RecordingInfo::Kind::audio;
        info.width = 0;
        info.height = 0;
        info.summaryEngine = "included";
    });
    // Speech-like bursts: a tone whose loudness rises and falls.
    FakeMediaReader::Track track;
    for (int second = 0; second < 372; ++second) {
        FakeMediaReader::Buffer buffer;
        buffer.time = second;
        const float loudness = static_cast<float>(0.15 + 0.8 * std::abs(std::sin(second * 0.37)) * (second % 7 == 0 ? 0.2 : 1));
        for (int sample = 0; sample < 8000; ++sample)
            buffer.samples.push_back(loudness * static_cast<float>(std::sin(sample * 0.2)));
        track.buffers.push_back(std::move(buffer));
    }
    reader.files[library.root / "audio" / "audio.mp4"].audio.push_back(std::move(track));
    reader.files[library.root / "audio" / "audio.mp4"].info->audioChannels = {1};
    write("audio", "summary.md", notes);
    write("audio", "transcript.md", transcript);
    auto view = open("audio", 1000);
    EXPECT_EQ(countOf<AudioPlayerCard>(*view), 1);
    expectPictures(*view, "detail-audio");
}

TEST_F(RecordingDetailViews, aRecordingBeingProcessed) {
    add("busy", [](RecordingInfo& info) {
        info.transcript = Stage::running;
        info.summary = Stage::pending;
        info.summaryEngine.reset();
    });
    live.begin("busy", RecordingLive::Step::transcribing);
    auto view = open("busy", 900);
    EXPECT_EQ(view->shownNotesState(), NotesColumnState::liveSteps);
    EXPECT_EQ(countOf<LiveStepsView>(*view), 1);
    EXPECT_FALSE(view->findChildren<QAbstractButton*>().empty());
    expectPictures(*view, "detail-processing");
    live.end("busy");
}

// Notes a signed-out agent could not write: the agent's own reason, Regenerate Notes and the way
// to the settings, in English and in Spanish.
TEST_F(RecordingDetailViews, notesASignedOutAgentCouldNotWrite) {
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        useInterfaceLanguage(language);
        add("signed-out", [](RecordingInfo& info) {
            info.summary = Stage::failed;
            info.summaryFailure = localizedFormat(
                "%@ is signed out. Sign in to it in Settings › Recording, then choose Regenerate Notes.", {"Claude Code"});
            info.summaryFailureCode = "engine_signed_out";
        });
        write("signed-out", "transcript.md", transcript);
        auto view = open("signed-out", 900);
        EXPECT_EQ(view->shownNotesState(), NotesColumnState::stageNote);
        expectPictures(*view, std::string("detail-notes-signed-out-") + language);
    }
    useInterfaceLanguage("en");
}

TEST_F(RecordingDetailViews, aFailedSummary) {
    std::vector<std::string> redone;
    model.onRedoNotes = [&](const std::string& id) { redone.push_back(id); };
    add("failed", [](RecordingInfo& info) {
        info.summary = Stage::failed;
        info.summaryFailure = "The notes engine stopped before it finished.";
        info.summaryFailureCode = "engine_failed";
    });
    write("failed", "transcript.md", transcript);
    auto view = open("failed", 900);
    EXPECT_EQ(view->shownNotesState(), NotesColumnState::stageNote);
    expectPictures(*view, "detail-failed");
    QAbstractButton* redo = nullptr;
    for (auto* button : view->findChildren<QAbstractButton*>())
        if (button->text() == "Regenerate Notes") redo = button;
    ASSERT_TRUE(redo);
    redo->click();
    EXPECT_EQ(redone, std::vector<std::string>{"failed"});
}

TEST_F(RecordingDetailViews, notesWrittenBeforeTopicNotesOfferToBeWrittenAgain) {
    const std::string older = "The beta moves to March.\n\n## Decisions\n\n- Keep the pricing page [5:30]\n";
    std::vector<std::string> redone;
    model.onRedoNotes = [&](const std::string& id) { redone.push_back(id); };
    add("older", {});
    write("older", "summary.md", older);
    auto view = open("older", 1000);
    ASSERT_EQ(countOf<OlderNotesView>(*view), 1);
    QAbstractButton* regenerate = nullptr;
    for (auto* button : view->findChildren<QAbstractButton*>())
        if (button->text() == "Regenerate Notes") regenerate = button;
    ASSERT_TRUE(regenerate);
    regenerate->click();
    EXPECT_EQ(redone, std::vector<std::string>{"older"});
    expectPictures(*view, "detail-older-notes");

    // Notes with a notes section, a transcript not done yet, or a step under way offer nothing.
    add("topics", {});
    write("topics", "summary.md", notes);
    EXPECT_EQ(countOf<OlderNotesView>(*open("topics", 1000)), 0);
    add("untranscribed", [](RecordingInfo& info) { info.transcript = Stage::failed; });
    write("untranscribed", "summary.md", older);
    EXPECT_EQ(countOf<OlderNotesView>(*open("untranscribed", 1000)), 0);
}

TEST_F(RecordingDetailViews, aTaskIsMarkedDoneByItsText) {
    add("tasks", {});
    write("tasks", "summary.md", notes);
    auto view = open("tasks", 900);
    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->row().text, "Update the release checklist");
    ASSERT_TRUE(rows[0]->caption());
    EXPECT_EQ(rows[0]->caption()->text(), "Ana") << "the owner is the caption while nothing was sent";
    ASSERT_TRUE(rows[0]->check());
    rows[0]->check()->click();
    settle();
    ASSERT_EQ(model.recordings.size(), 1u);
    EXPECT_EQ(model.recordings[0].doneChanges, std::vector<std::string>{"Update the release checklist"});
}

TEST_F(RecordingDetailViews, aPendingSeekPlaysOnlyWhileItsRecordingIsOpen) {
    add("one", {});
    add("two", {});
    auto view = open("one", 900);
    EXPECT_FALSE(view->player().hasPlayer());

    model.opened = OpenRecording::mine("two");
    model.pendingSeek = 30;
    model.changed.emit();
    EXPECT_EQ(model.pendingSeek, 30) << "the seek is left to the recording it was asked for";
    EXPECT_FALSE(view->player().hasPlayer());

    model.opened = OpenRecording::mine("one");
    model.changed.emit();
    settle();
    EXPECT_FALSE(model.pendingSeek);
    EXPECT_TRUE(view->player().hasPlayer());
    EXPECT_TRUE(view->detail().detailsExpanded()) << "a seek opens the details";
}

TEST_F(RecordingDetailViews, playingIntoAMomentOfTheClosedDetailsOpensThemWithoutRebuildingTheNotes) {
    add("play", {});
    write("play", "summary.md", notes);
    auto view = open("play", 1000);
    const auto notesTexts = [&] {
        std::vector<NotesTextView*> texts;
        for (auto* text : view->notesScroll()->widget()->findChildren<NotesTextView*>())
            if (text->isVisibleTo(view.get())) texts.push_back(text);
        return texts;
    };
    ASSERT_FALSE(view->detail().detailsExpanded());
    ASSERT_EQ(notesTexts().size(), 1u) << "the lead alone";
    const QPointer<NotesTextView> lead = notesTexts().front();

    view->player().play(std::nullopt);
    settle();
    ASSERT_TRUE(players.last);
    // 1:05 is the first point of the details.
    players.last->tick(66);
    settle();
    EXPECT_TRUE(view->detail().detailsExpanded());
    EXPECT_TRUE(lead && lead->isVisibleTo(view.get())) << "the lead stays as it was";
    const auto texts = notesTexts();
    ASSERT_EQ(texts.size(), 2u) << "the details are shown under the lead";
    EXPECT_EQ(texts.back()->highlighted(), 0) << "their first point is the moment in focus";
    auto* disclosure = view->findChild<QAbstractButton*>("summary-details");
    ASSERT_TRUE(disclosure);
    EXPECT_EQ(disclosure->accessibleName(), "Hide details");

    disclosure->click();
    settle();
    EXPECT_FALSE(view->detail().detailsExpanded()) << "the button closes what the playhead opened";
    EXPECT_EQ(notesTexts().size(), 1u);
}

// Opening the details from a playback tick once built their text and laid it out in that tick;
// both are done with the view's own layout, so the tick only shows them.
TEST_F(RecordingDetailViews, theClosedDetailsAreBuiltAndLaidOutBeforePlaybackReachesThem) {
    add("ready", {});
    write("ready", "summary.md", notes);
    auto view = open("ready", 1000);
    const auto texts = view->notesScroll()->widget()->findChildren<NotesTextView*>();
    ASSERT_EQ(texts.size(), 2u) << "the lead and the closed details";
    const QPointer<NotesTextView> details = texts.back()->isVisibleTo(view.get()) ? texts.front() : texts.back();
    ASSERT_FALSE(details->isVisibleTo(view.get()));
    const int laidOutAt = static_cast<int>(details->document()->pageSize().width());
    EXPECT_GT(laidOutAt, 0) << "laid out while closed";

    int layouts = 0;
    QObject::connect(details->document()->documentLayout(), &QAbstractTextDocumentLayout::update,
                     [&layouts] { ++layouts; });
    view->player().play(std::nullopt);
    settle();
    ASSERT_TRUE(players.last);
    // The lead above them keeps its place and its size as they open: it is neither laid out
    // nor drawn again.
    NotesTextView* lead = texts.front() == details ? texts.back() : texts.front();
    struct Seen : QObject {
        std::map<QObject*, std::map<QEvent::Type, int>> events;
        bool eventFilter(QObject* watched, QEvent* event) override {
            ++events[watched][event->type()];
            return false;
        }
    } seen;
    for (QObject* watched : std::initializer_list<QObject*>{lead, lead->viewport(), details, details->viewport()})
        watched->installEventFilter(&seen);
    players.last->tick(66); // the first point of the details
    settle();
    ASSERT_TRUE(details) << "the details shown are the ones made with the view";
    EXPECT_TRUE(details->isVisibleTo(view.get()));
    EXPECT_EQ(details->viewport()->width(), laidOutAt) << "shown at the width they were laid out at";
    EXPECT_EQ(layouts, 0) << "their text is not laid out again as they show";
    EXPECT_EQ(seen.events[lead][QEvent::Resize], 0) << "the lead was squeezed as the details showed, and grown again";
    EXPECT_EQ(seen.events[lead->viewport()][QEvent::Paint], 0) << "the lead was drawn again";
    EXPECT_LE(seen.events[details][QEvent::Resize], 1) << "the details take their size once";
    EXPECT_EQ(seen.events[details->viewport()][QEvent::Paint], 1);
}

TEST_F(RecordingDetailViews, theMoreMenuExportsRevealsAndIsLimitedWhileSaving) {
    add("saving", [](RecordingInfo& info) {
        info.duration = 0;
        info.transcript = Stage::pending;
        info.summary = Stage::pending;
    });
    auto busy = open("saving", 900);
    EXPECT_FALSE(busy->moreButton()->isEnabled()) << "no More menu while the recording is saved";
    auto busyMenu = busy->buildMoreMenu();
    ASSERT_TRUE(busyMenu);
    EXPECT_EQ(menuEntries(*busyMenu), (std::map<QString, bool>{{"Export Video…", false},
                                                              {"Export Notes…", false},
                                                              {"Export Evidence…", false},
                                                              {"Show in File Manager", false},
                                                              {"Regenerate Notes", false},
                                                              {"Redo Transcript and Notes", true},
                                                              {"Move to Trash", false}}));

    add("done", [](RecordingInfo& info) { info.title = "Q3: plan/review"; });
    write("done", "summary.md", notes);
    write("done", "transcript.md", transcript);
    auto view = open("done", 900);
    auto menu = view->buildMoreMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menuEntries(*menu).at("Export Notes…"));
    EXPECT_TRUE(menuEntries(*menu).at("Regenerate Notes"));

    exportTarget = folder / "exported.md";
    menuEntry(*menu, "Export Notes…")->trigger();
    EXPECT_EQ(suggested, std::vector<std::string>{"Q3  plan review.md"});
    std::ifstream exported(folder / "exported.md");
    std::stringstream text;
    text << exported.rdbuf();
    EXPECT_EQ(text.str(), notes);

    // The notes themselves as the target: refused, and said so.
    exportTarget = library.root / "done" / "summary.md";
    menuEntry(*menu, "Export Notes…")->trigger();
    EXPECT_FALSE(view->notice().isEmpty());

    menuEntry(*menu, "Show in File Manager")->trigger();
    EXPECT_EQ(workspace.revealed, std::vector<fs::path>{library.root / "done" / "done.mp4"});
    menuEntry(*menu, "Move to Trash")->trigger();
    ASSERT_TRUE(model.trashRequest);
    EXPECT_EQ(model.trashRequest->recordings.size(), 1u);
}

TEST_F(RecordingDetailViews, theDockCopiesTheNotesFormattedForAnEmail) {
    add("mail", {});
    write("mail", "summary.md", notes);
    auto view = open("mail", 900);
    ASSERT_TRUE(view->askDock());
    view->copyForEmail();
    ASSERT_EQ(pasteboard.contents.items.size(), 1u);
    const auto& item = pasteboard.contents.items.front();
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0].type, "text/html");
    EXPECT_EQ(item[1].type, "text/rtf");
    EXPECT_EQ(item[1].data.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(item[1].data.find("Update the release checklist"), std::string::npos);
    EXPECT_EQ(item[2].type, "text/plain");
    EXPECT_NE(item[2].data.find("Update the release checklist"), std::string::npos);
}

TEST_F(RecordingDetailViews, theSideColumnKeepsAFixedPlayerWhenTallEnough) {
    add("side", {});
    write("side", "summary.md", notes);
    // Under the 52-point top bar: 508 points leave more than 260 under a 16:9 player of 236.
    auto tall = open("side", 900, 560);
    EXPECT_TRUE(tall->isRoomy());
    EXPECT_FALSE(tall->sideScrolled());
    tall->sideScroll()->verticalScrollBar()->setRange(0, 100);
    tall->sideScroll()->verticalScrollBar()->setValue(2);
    EXPECT_FALSE(tall->sideScrolled()) << "two points are not yet scrolled";
    tall->sideScroll()->verticalScrollBar()->setValue(3);
    EXPECT_TRUE(tall->sideScrolled());
    EXPECT_TRUE(tall->mediaFade()->isVisible());
    EXPECT_TRUE(tall->mediaFade()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the cards";

    auto low = open("side", 900, 540);
    EXPECT_FALSE(low->isRoomy()) << "the player scrolls with the cards";
    EXPECT_FALSE(low->mediaFade()->isVisible());
}

// Counts the events of one type that reach the objects it filters.
class EventCounter final : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : m_type(type), m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int& m_count;
};

// Every object a screen reader reaches by walking down from `node`.
void collectReachable(QAccessibleInterface* node, std::set<QObject*>& reached) {
    if (!node || !node->isValid() || !reached.insert(node->object()).second) return;
    for (int index = 0; index < node->childCount(); ++index)
        collectReachable(node->child(index), reached);
}

TEST_F(RecordingDetailViews, theSideColumnsFootFadesIntoThePageOverItsContent) {
    addLongNotes("foot");
    for (const int height : {560, 540}) {
        auto view = open("foot", 900, height);
        SCOPED_TRACE(view->isRoomy() ? "fixed player" : "player scrolling with the cards");
        QScrollArea* area = view->sideScroll();
        QWidget* fade = view->footerFade();
        ASSERT_TRUE(fade);
        const auto expectOverTheFoot = [&](const char* when) {
            const QRect viewport = area->viewport()->geometry();
            EXPECT_EQ(fade->geometry(), QRect(viewport.left(), viewport.bottom() - 31, viewport.width(), 32)) << when;
            EXPECT_TRUE(fade->isVisible()) << when;
        };
        expectOverTheFoot("as opened");
        view->resize(900, height + 150);
        settle();
        expectOverTheFoot("after the window grew");
        view->resize(900, height);
        settle();
        settle(); // a column rebuilt for the new height is laid out on the turn after
        expectOverTheFoot("after it shrank again");
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 40) << "the cards overflow the column";
        bar->setValue(40);
        settle();
        expectOverTheFoot("scrolled");

        // Clicks and the wheel reach the cards under it; it takes no focus and no screen reader
        // meets it (nor the fade at the top).
        const QPoint middle = fade->mapTo(view.get(), fade->rect().center());
        QWidget* under = view->childAt(middle);
        ASSERT_TRUE(under);
        EXPECT_TRUE(area->viewport()->isAncestorOf(under)) << under->metaObject()->className();
        EXPECT_EQ(fade->focusPolicy(), Qt::NoFocus);
        std::set<QObject*> reached;
        collectReachable(QAccessible::queryAccessibleInterface(view.get()), reached);
        EXPECT_TRUE(reached.contains(area->viewport())) << "the walk reaches the column";
        EXPECT_FALSE(reached.contains(fade));
        EXPECT_FALSE(reached.contains(view->mediaFade()));

        // It fades into the page colour of the appearance shown, and is painted again when that
        // changes.
        int paints = 0;
        EventCounter counter(QEvent::Paint, paints);
        fade->installEventFilter(&counter);
        for (const auto appearance : {Appearance::dark, Appearance::light}) {
            theme->appearance().setAppearanceOverride(appearance);
            const int before = paints;
            settle();
            EXPECT_GT(paints, before) << "repainted for the new appearance";
            QImage shown(fade->size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::transparent);
            fade->render(&shown, {}, {}, QWidget::DrawChildren); // the fade alone, over nothing
            EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() - 1)), themeColor(Theme::page));
            EXPECT_LT(qAlpha(shown.pixel(shown.width() / 2, 0)), 10) << "the content shows through the fade's top";
        }
        fade->removeEventFilter(&counter);
        theme->appearance().setAppearanceOverride(std::nullopt);
    }
}

TEST_F(RecordingDetailViews, aScrollAskedWithNewContentLandsOnThatContentLaidOut) {
    addLongNotes("long");
    // Low enough that both the notes and the side column overflow.
    auto view = open("long", 900, 420);

    // The pose is asked together with a rebuild of the content, as the design pictures do it.
    model.previewNotesEnd = true;
    model.previewSideScroll = 120;
    model.changed();
    settle();
    QScrollBar* notesBar = view->notesScroll()->verticalScrollBar();
    QScrollBar* sideBar = view->sideScroll()->verticalScrollBar();
    ASSERT_GT(notesBar->maximum(), 0);
    EXPECT_EQ(notesBar->value(), notesBar->maximum()) << "the notes show their end";
    // The range is the laid-out page's, not one measured before the texts had their width: the
    // last line of the notes is on screen, not below the view nor scrolled past.
    QWidget* viewport = view->notesScroll()->viewport();
    int lastBottom = std::numeric_limits<int>::min();
    for (auto* text : view->notesScroll()->widget()->findChildren<NotesTextView*>())
        if (text->isVisible()) lastBottom = std::max(lastBottom, text->mapTo(viewport, QPoint(0, text->height())).y());
    ASSERT_NE(lastBottom, std::numeric_limits<int>::min());
    EXPECT_GT(lastBottom, 0);
    EXPECT_LE(lastBottom, viewport->height());
    // Content that comes later lengthens the page; the pose follows its end.
    QWidget* page = view->notesScroll()->widget();
    page->setMinimumHeight(page->height() + 200);
    settle();
    EXPECT_EQ(notesBar->value(), notesBar->maximum());
    ASSERT_GE(sideBar->maximum(), 120);
    EXPECT_EQ(sideBar->value(), 120);
    EXPECT_TRUE(view->sideScrolled());

    model.previewNotesEnd = false;
    model.changed();
    settle();
    EXPECT_EQ(notesBar->value(), 0) << "back at the top";
}

TEST_F(RecordingDetailViews, aCtrlClickPicksTasksAndSelectOffersAll) {
    add("pick", {});
    write("pick", "summary.md", notes);
    auto view = open("pick", 900);
    QAbstractButton* select = nullptr;
    for (auto* button : view->findChildren<QAbstractButton*>())
        if (button->text() == "Select") select = button;
    ASSERT_TRUE(select) << "two tasks offer the Select button";

    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    QWidget* text = rows[1]->text();
    ASSERT_TRUE(text);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), text->mapToGlobal(QPointF(4, 4)), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(text, &press);
    settle();
    EXPECT_TRUE(view->detail().selecting);
    EXPECT_EQ(view->detail().selected, (std::set<std::string>{"Send the beta invite to the design partners|242"}));
    expectPictures(*view, "detail-selecting");

    QAbstractButton* all = nullptr;
    for (auto* button : view->findChildren<QAbstractButton*>())
        if (button->text() == "Select All" && button->isVisible()) all = button;
    ASSERT_TRUE(all);
    all->click();
    settle();
    EXPECT_EQ(view->detail().selected.size(), 2u);
}

TEST_F(RecordingDetailViews, whileTasksArePickedAPlainClickPicksAndThePickBoxStandsForTheDoneBox) {
    add("pick", {});
    write("pick", "summary.md", notes);
    auto view = open("pick", 900);
    auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->check()) << "outside picking, the done box";
    click(rows[0]->text());
    settle();
    EXPECT_FALSE(view->detail().selecting) << "outside picking a plain click picks nothing";

    view->detail().selecting = true;
    view->refresh();
    settle();
    rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->check()) << "the pick box stands in its place";
    click(rows[0]->text());
    settle();
    EXPECT_EQ(view->detail().selected, (std::set<std::string>{"Update the release checklist|190"}));
    std::vector<PickBox*> boxes;
    for (QWidget* child : view->findChildren<QWidget*>())
        if (auto* box = dynamic_cast<PickBox*>(child)) boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 2u);
    click(boxes[1]);
    settle();
    EXPECT_EQ(view->detail().selected.size(), 2u) << "the pick box picks too";
}

// The widgets of `view` that Tab stops at, in the order it does, from the first after the
// window's own start.
std::vector<QWidget*> tabStops(QWidget& view) {
    std::vector<QWidget*> stops;
    QWidget* at = view.window();
    for (int step = 0; step < 2000; ++step) {
        at = at->nextInFocusChain();
        if (at == view.window()) break;
        if (view.isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(&view) && at->isEnabled())
            stops.push_back(at);
    }
    return stops;
}

TEST_F(RecordingDetailViews, tabFollowsTheScreenFromTheWayBackAfterTheContentIsBuiltAgain) {
    add("tabs", {});
    write("tabs", "summary.md", notes);
    auto view = open("tabs", 1000);
    // A change that builds the notes and the player again.
    model.changed.emit();
    settle();
    const auto stops = tabStops(*view);
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front(), view->backButton()) << "first: " << stops.front()->accessibleName().toStdString();
    const auto place = [&](const QWidget* widget) { return std::find(stops.begin(), stops.end(), widget) - stops.begin(); };
    ASSERT_TRUE(view->titleField());
    EXPECT_LT(place(view->titleField()), static_cast<long>(stops.size()));
    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0]->check() && rows[1]->check());
    EXPECT_LT(place(view->titleField()), place(rows[0]->check())) << "the title before the notes";
    EXPECT_LT(place(rows[0]->check()), place(rows[1]->check())) << "the tasks from the top";
}

// In the recordings window, a recording opened from the list by Return: Tab, from wherever the
// keyboard then is, reaches the way back before anything else of the recording and goes on
// down the page as it is drawn: the top bar, the main column (its parts made again as the
// content changes among them), the Ask bar docked at its foot, then the side column.
TEST_F(RecordingDetailViews, inTheWindowTabGoesFromTheWayBackDownThePageAsItIsDrawn) {
    add("tabs", {});
    write("tabs", "summary.md", notes);
    withHandoff = true;
    model.reload();
    KeyboardFocus::install();
    ListingTeamSync team;
    RecordingsScreens screens;
    QPointer<RecordingDetailView> shown;
    screens.detail = [&](const OpenRecording& opened, QWidget* parent) -> QWidget* {
        shown = new RecordingDetailView(model, opened, services(), parent);
        return shown;
    };
    RecordingsRoot root(model, team, queue, &workspace, screens);
    root.resize(1200, 760);
    root.show();
    QApplication::setActiveWindow(&root);
    settle();
    ASSERT_TRUE(root.visibleList());
    root.visibleList()->setFocus(Qt::TabFocusReason);
    const auto press = [](int key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    };
    press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(shown);
    // A change that builds the notes and the player again, as the recording's files come in.
    model.changed.emit();
    settle();
    // The opened page takes the keyboard on its way back, where its Tab order begins.
    EXPECT_EQ(QApplication::focusWidget(), shown->backButton());

    std::vector<QWidget*> reached{QApplication::focusWidget()};
    for (int step = 0; step < 80; ++step) {
        press(Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (!reached.empty() && focused == reached.front())) break;
        reached.push_back(focused);
    }
    std::vector<QWidget*> stops;
    std::copy_if(reached.begin(), reached.end(), std::back_inserter(stops),
                 [&](QWidget* widget) { return shown->isAncestorOf(widget); });
    std::string walked;
    for (QWidget* stop : stops) walked += " '" + stop->accessibleName().toStdString() + "'";
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front(), shown->backButton()) << "Tab went through" << walked;
    // Where each stop lies: 0 the top bar, 1 the main column's page, 2 the rest of the main
    // column (its docked bar), 3 the side column.
    QWidget* topBar = shown->backButton()->parentWidget();
    QWidget* page = shown->notesScroll();
    QWidget* mainColumn = page->parentWidget();
    std::vector<int> places;
    for (QWidget* stop : stops)
        places.push_back(topBar->isAncestorOf(stop) ? 0 : page->isAncestorOf(stop) ? 1 : mainColumn->isAncestorOf(stop) ? 2 : 3);
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << ::testing::PrintToString(places) << walked;
    // Within a column, from the top down; a task row's parts (its box, its time, its hand-off
    // button at its top corner) go in the row's own order, where the row stands.
    const auto top = [&](QWidget* stop) {
        QWidget* at = stop;
        for (QWidget* up = stop; up; up = up->parentWidget())
            if (dynamic_cast<TaskRowView*>(up)) at = up;
        return at->mapTo(&root, QPoint(0, 0)).y();
    };
    for (std::size_t index = 1; index < stops.size(); ++index) {
        // The top bar and the docked bar are rows; the columns go down.
        if (places[index] != places[index - 1] || places[index] == 0 || places[index] == 2) continue;
        const int above = top(stops[index - 1]);
        const int below = top(stops[index]);
        EXPECT_LE(above, below) << "'" << stops[index - 1]->accessibleName().toStdString() << "' before '"
                                << stops[index]->accessibleName().toStdString() << "'" << walked;
    }
    for (const int place : {0, 1, 2, 3})
        EXPECT_NE(std::find(places.begin(), places.end(), place), places.end()) << "nothing reached in part " << place << walked;
    ASSERT_TRUE(shown->shareButton());
    const auto at = [&](const QString& name) {
        return std::find_if(stops.begin(), stops.end(), [&](QWidget* stop) { return stop->accessibleName() == name; }) -
               stops.begin();
    };
    EXPECT_LT(at("Share"), at("More ways to share")) << "the share button's halves as they are drawn" << walked;
}

TEST_F(RecordingDetailViews, theKeyboardPicksOneTaskAndTheFocusStaysOnItsRow) {
    add("keys", {});
    write("keys", "summary.md", notes);
    auto view = open("keys", 900);
    QApplication::setActiveWindow(view.get());
    const auto key = [](QWidget* target, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, modifiers, QStringLiteral(" "));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, modifiers, QStringLiteral(" "));
        QApplication::sendEvent(target, &release);
    };

    // Outside picking, Ctrl+Space on a task's done box picks that task, as a Ctrl+click does,
    // and leaves it open.
    auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    rows[1]->check()->setFocus();
    key(rows[1]->check(), Qt::ControlModifier);
    settle();
    EXPECT_TRUE(view->detail().selecting);
    EXPECT_EQ(view->detail().selected, (std::set<std::string>{"Send the beta invite to the design partners|242"}));
    rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1]->hasFocus()) << "the focus stays with the picked task's row";

    // While picking each row is a Tab stop of its own and Space picks it or lets it go.
    const auto stops = tabStops(*view);
    EXPECT_NE(std::find(stops.begin(), stops.end(), rows[0]), stops.end()) << "Tab reaches the first row";
    rows[0]->setFocus();
    key(rows[0], Qt::NoModifier);
    settle();
    EXPECT_EQ(view->detail().selected.size(), 2u);
    rows = taskRows(*view);
    EXPECT_TRUE(rows[0]->hasFocus());
    key(rows[0], Qt::NoModifier);
    settle();
    EXPECT_EQ(view->detail().selected, (std::set<std::string>{"Send the beta invite to the design partners|242"}));
}

TEST_F(RecordingDetailViews, whileTasksArePickedAScreenReaderHearsEachRowAsOneButtonThatSelectsAndDeselects) {
    add("pick", {});
    write("pick", "summary.md", notes);
    auto view = open("pick", 900);
    const auto accessible = [&](std::size_t index) {
        const auto rows = taskRows(*view);
        return index < rows.size() ? QAccessible::queryAccessibleInterface(rows[index]) : nullptr;
    };
    QAccessibleInterface* row = accessible(0);
    ASSERT_TRUE(row);
    EXPECT_NE(row->role(), QAccessible::Button) << "outside picking its parts speak for themselves";
    EXPECT_GT(row->childCount(), 0);
    ASSERT_TRUE(row->actionInterface());
    EXPECT_FALSE(row->actionInterface()->actionNames().contains("Select"));

    view->detail().selecting = true;
    view->refresh();
    settle();
    row = accessible(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->childCount(), 0) << "one element, its children combined";
    EXPECT_EQ(row->text(QAccessible::Name), "Update the release checklist, Owner: Ana");
    EXPECT_FALSE(row->state().selected);
    EXPECT_EQ(row->actionInterface()->actionNames(), QStringList{"Select"});
    EXPECT_EQ(taskRows(*view)[0]->text()->textInteractionFlags(), Qt::NoTextInteraction) << "no text selection while picking";
    row->actionInterface()->doAction("Select");
    settle();
    EXPECT_EQ(view->detail().selected, (std::set<std::string>{"Update the release checklist|190"}));

    row = accessible(0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->state().selected);
    EXPECT_EQ(row->actionInterface()->actionNames(), QStringList{"Deselect"});
    row->actionInterface()->doAction("Deselect");
    settle();
    EXPECT_TRUE(view->detail().selected.empty());
}

TEST_F(RecordingDetailViews, aTaskCaptionNamesItsOwnerItsDueDateAndWhereItWasSent) {
    add("sent", [](RecordingInfo& info) {
        info.sentTasks["Update the release checklist"] = {RecordingInfo::SentTask{.target = "Linear", .title = "REL-1"}};
    });
    write("sent", "summary.md",
          "## Tasks\n\n- Update the release checklist [3:10] <!-- owner: Ana; due: Friday -->\n- Send the invite\n");
    auto view = open("sent", 900);
    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0]->caption());
    EXPECT_EQ(rows[0]->caption()->text(), "Ana \u00B7 by Friday \u00B7 In Linear \u00B7 REL-1");
    EXPECT_EQ(rows[0]->caption()->accessibleName(), "Owner: Ana, Due: Friday, In Linear \u00B7 REL-1");
    EXPECT_FALSE(rows[1]->caption()) << "nothing to say, no caption";
    EXPECT_FALSE(rows[1]->captionLine()) << "no time either: no caption line at all";
    // The time sits in the caption line, so a task without one starts where the others do.
    EXPECT_EQ(rows[0]->text()->mapTo(view.get(), QPoint()).x(), rows[1]->text()->mapTo(view.get(), QPoint()).x());
}

TEST_F(RecordingDetailViews, theTimelineMarksTasksAndAClickOnOneFocusesItsMoment) {
    add("moments", {});
    write("moments", "summary.md", notes);
    auto view = open("moments", 900);
    ASSERT_TRUE(view->timeline());
    EXPECT_EQ(view->player().posterTime(), 190) << "the still shows the first task's moment";
    EXPECT_EQ(view->timeline()->timeline().markers(300).size(), 2u) << "one marker per timed task";
    view->timeline()->timeline().activateMarker(1);
    settle();
    EXPECT_EQ(view->detail().focus, 4) << "the fourth timed item of the notes is at 4:02";
    EXPECT_TRUE(view->player().hasPlayer());
}

TEST_F(RecordingDetailViews, backAndTitleEdits) {
    std::vector<std::string> told;
    model.onTitleChanged = [&](const std::string& id) { told.push_back(id); };
    add("r", {});
    auto view = open("r", 900);
    ASSERT_TRUE(view->titleField());
    EXPECT_EQ(view->titleField()->text(), "Launch review");

    // The record cannot be read back: the title goes back and the user is told.
    write("r", "recording.json", "{ cut");
    view->titleField()->setText("Renamed");
    view->detail().title = "Renamed";
    Q_EMIT view->titleField()->editingFinished();
    EXPECT_EQ(view->titleField()->text(), "Launch review");
    EXPECT_FALSE(view->notice().isEmpty());
    EXPECT_TRUE(told.empty());

    view->backButton()->click();
    EXPECT_FALSE(model.opened) << "back shows the home view again";
}

TEST_F(RecordingDetailViews, theTitleBlockNamesTheMeetingAndHowTheRecordingEndedAndWhatItLost) {
    const auto person = [](const char* name, const char* email, bool self) {
        return MeetingIdentity::Person::fromCalendar(std::string(name), email, self, false);
    };
    const MeetingIdentity meeting = MeetingIdentity::fromCalendar(
        {person("Sam Roe", "sam@home.example", true), person("Ana Ruiz", "ana@acme.example", false),
         person("Ben Ode", "ben@acme.example", false)},
        {"sam@home.example"});
    add("call", [&](RecordingInfo& info) {
        info.source = "Zoom";
        info.meetingIdentity = meeting.toJson();
        info.endedWith = "Zoom";
        info.partial = true;
        info.issues = {CaptureIssue{.kind = CaptureIssue::Kind::sourceLost, .time = 300, .detail = "Zoom"}};
    });
    write("call", "summary.md", notes);
    auto view = open("call", 1000);
    EXPECT_EQ(view->titleField()->placeholderText(), "Title");
    auto* line = view->findChild<QLabel*>(QStringLiteral("meeting-line"));
    ASSERT_TRUE(line) << "the meeting's people under the subtitle";
    EXPECT_EQ(line->text(), qtText(*meeting.label("Launch review")));
    EXPECT_EQ(countOf<MeetingBadgeView>(*view), 1);
    ASSERT_EQ(countOf<SourceEndedNote>(*view), 1);
    bool ended = false;
    for (QLabel* label : view->findChildren<QLabel*>()) ended = ended || label->text() == "Ended when Zoom closed";
    EXPECT_TRUE(ended);
    EXPECT_EQ(countOf<PartialRecordingNote>(*view), 1);
    expectPictures(*view, "detail-title-block");

    // A partial recording without issues, and one that ended by itself, show neither note.
    add("plain", [](RecordingInfo& info) { info.partial = true; });
    auto plain = open("plain", 1000);
    EXPECT_FALSE(plain->findChild<QLabel*>(QStringLiteral("meeting-line")));
    EXPECT_EQ(countOf<SourceEndedNote>(*plain), 0);
    EXPECT_EQ(countOf<PartialRecordingNote>(*plain), 0);
}

TEST_F(RecordingDetailViews, anOwnTitleWrapsOnOneToThreeLinesAndReadsFromItsStart) {
    struct Case {
        const char* name;
        std::string title;
        int lines;
    };
    const std::string sentence = "Quarterly launch review with the design, support and billing teams about the spring release";
    const Case cases[] = {
        {"short", "Launch review", 1},
        {"two lines", "Quarterly launch review with the design team", 2},
        {"longer than three lines", sentence + " " + sentence + " " + sentence, 3},
        {"empty shows the placeholder", "", 1},
    };
    int oneLine = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = std::string("r-") + std::to_string(&c - cases);
        add(id, [&](RecordingInfo& info) { info.title = c.title; });
        auto view = open(id, 860);
        TitleField* field = view->titleField();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->shownLines(), c.lines) << "at " << field->width() << " points";
        if (c.lines == 1) {
            oneLine = field->height();
        } else {
            EXPECT_GT(field->height(), oneLine * (c.lines - 1)) << "the field grows with its lines";
        }
        EXPECT_EQ(field->cursorPosition(), 0) << "opened, it reads from its start";
        EXPECT_EQ(field->placeholderText(), "Title");
        if (c.lines == 3) expectPictures(*view, "detail-title-three-lines");
    }

    // Return ends the edit without breaking the line; a pasted line break is a space; after a
    // rename typed in full and left, the title reads from its start again.
    add("r", [&](RecordingInfo& info) { info.title = sentence; });
    auto view = open("r", 860);
    TitleField* field = view->titleField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral(" and\nafter"));
    field->paste();
    EXPECT_EQ(field->text().toStdString(), sentence + " and after");
    EXPECT_EQ(view->detail().title, sentence + " and after") << "what the user typed is the title being edited";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    settle();
    EXPECT_EQ(field->text().toStdString(), sentence + " and after") << "no line break added";
    EXPECT_EQ(library.load("r")->title, sentence + " and after") << "Return saves the title";
    field->clearFocus();
    settle();
    EXPECT_EQ(field->cursorPosition(), 0) << "left after a rename";
}

TEST_F(RecordingDetailViews, titlesNamesAndNotesHoldingMarkupAreShownAsWritten) {
    add("marked", [](RecordingInfo& info) { info.title = "Launch <b>review</b>"; });
    write("marked", "summary.md",
          "The <b>team</b> agreed.\n\n## Tasks\n\n- Ship <b>it</b> [3:10] <!-- owner: <b>Ana</b>; due: <b>Friday</b> -->\n"
          "- Book the room\n\n## Decisions\n\n- Keep <b>pricing</b> [5:30]\n");
    auto view = open("marked", 1000);
    // The title field, the task's words and caption, the decision and the summary.
    expectMarkupShownAsWritten(*view, QStringLiteral("<b>"), 4);
    EXPECT_EQ(view->titleField()->text(), "Launch <b>review</b>");
    const auto rows = taskRows(*view);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(shownText(*rows[0]->text()), "Ship <b>it</b>");
    ASSERT_TRUE(rows[0]->caption());
    EXPECT_EQ(shownText(*rows[0]->caption()), "<b>Ana</b> \u00B7 by <b>Friday</b>");
}

TEST_F(RecordingDetailViews, pickedTasksAreSentTogetherFromTheBarThatReplacesTheDock) {
    std::vector<std::string> copied;
    model.handoff.copyText = [&](const std::string& text) { copied.push_back(text); };
    withHandoff = true;
    add("pick", {});
    write("pick", "summary.md", notes);
    auto view = open("pick", 1000);
    EXPECT_FALSE(view->selectionBar()) << "nothing picked, the ask dock is shown";
    ASSERT_TRUE(view->askDock());
    EXPECT_TRUE(view->askDock()->bar()->isVisible());

    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    click(rows[1]->text(), Qt::ControlModifier);
    settle();
    ASSERT_TRUE(view->selectionBar()) << "a Ctrl+click picks the task and brings the bar";
    EXPECT_FALSE(view->askDock()->bar()->isVisible());
    EXPECT_TRUE(view->selectionBar()->isVisible());
    expectPictures(*view, "detail-selection-bar");

    // The bar sends exactly the picked tasks, in notes order, whatever order they were picked in.
    click(taskRows(*view)[0]->text(), Qt::ControlModifier);
    settle();
    ASSERT_TRUE(view->selectionBar());
    const auto context = model.handoffContext(*view->detail().info());
    ASSERT_TRUE(context);
    model.handoff.setLast(HandoffAction::of(HandoffAction::Kind::copyPrompt));
    view->selectionBar()->sendMenu()->performMain();
    settle();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied.back(), Handoff::agentPrompt(*context, context->tasks(), false));
    EXPECT_TRUE(view->handoffToast()->isVisible()) << "the send reports itself in the toast";
    EXPECT_GT(view->handoffToast()->y(), 0);

    // Clearing ends the picking and brings the dock back.
    view->selectionBar()->clearButton()->click();
    settle();
    EXPECT_FALSE(view->detail().selecting);
    EXPECT_FALSE(view->selectionBar());
    EXPECT_TRUE(view->askDock()->bar()->isVisible());
}

TEST_F(RecordingDetailViews, picksSentToAWebAgentCarryTheirEvidenceCards) {
    std::vector<std::string> opened;
    std::vector<fs::path> copiedFiles;
    model.handoff.openAddress = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    model.handoff.copyFiles = [&](const std::vector<fs::path>& files) { copiedFiles = files; };
    model.handoff.scratchParent = folder / "handoff";
    for (const bool evidence : {true, false}) {
        SCOPED_TRACE(evidence ? "with evidence tools" : "without evidence tools");
        opened.clear();
        copiedFiles.clear();
        withHandoff = true;
        withEvidence = evidence;
        const std::string id = evidence ? "picked-cards" : "picked-plain";
        add(id, {});
        write(id, "summary.md", notes);
        auto view = open(id, 1000);
        // A pick builds the rows again: each is looked up afresh.
        for (std::size_t index = 0; index < 2; ++index) {
            ASSERT_EQ(taskRows(*view).size(), 2u);
            click(taskRows(*view)[index]->text(), Qt::ControlModifier);
            settle();
        }
        ASSERT_TRUE(view->selectionBar());
        model.handoff.setLast(HandoffAction::of(HandoffAction::Kind::claude));
        view->selectionBar()->sendMenu()->performMain();
        settle();
        ASSERT_EQ(opened.size(), 1u) << "the prompt opens in the web agent either way";
        if (!evidence) {
            EXPECT_TRUE(copiedFiles.empty()) << "nothing to draw cards with";
            continue;
        }
        queue.runUntil([&] { return !copiedFiles.empty(); });
        ASSERT_EQ(copiedFiles.size(), 2u) << "one card for each picked task with a moment";
        for (const fs::path& file : copiedFiles) EXPECT_TRUE(fs::exists(file)) << file;
    }
}

void hover(QWidget* target, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), target->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(target, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(target, &leave);
    }
}

void deleteClosed() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RecordingDetailViews, aTaskRowOpensItsPopoverOnlyWithNotesToHandOff) {
    withHandoff = true;
    add("done", {});
    write("done", "summary.md", notes);
    auto view = open("done", 1000);
    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);
    click(rows[0]->text());
    settle();
    EXPECT_FALSE(view->taskPopover()) << "a plain click on the text opens nothing";
    EXPECT_FALSE(view->detail().selecting) << "a plain click picks nothing";

    TaskPopoverButton* button = view->handoffButton("Update the release checklist");
    ASSERT_TRUE(button) << "the row's hand-off button";
    const auto drawn = [](TaskPopoverButton* of) { return static_cast<TaskRowView*>(of->parentWidget())->drawsButton(); };
    EXPECT_FALSE(drawn(button)) << "drawn only while the pointer or the keyboard is on the row";
    EXPECT_TRUE(button->isVisibleTo(view.get())) << "there for a screen reader all the same";
    EXPECT_EQ(button->accessibleName().toStdString(), "Show the task’s evidence: Update the release checklist")
        << "heard with its task, never as one of many buttons called alike";
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << "and for the keyboard";
    button->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(drawn(button)) << "drawn once the keyboard is on it";
    view->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(drawn(button));
    hover(button->parentWidget(), true);
    EXPECT_TRUE(drawn(button));
    EXPECT_EQ(button->x() + button->width(), button->parentWidget()->width() - static_cast<int>(TaskRow::overhang))
        << "at the row's trailing edge, inside the fill's overhang";
    EXPECT_EQ(button->y(), 4);
    button->click();
    settle();
    ASSERT_TRUE(view->taskPopover()) << "the button opens the task's popover";
    EXPECT_TRUE(view->taskPopover()->isVisible());
    EXPECT_EQ(TaskPopover::excerpt(HandoffTask{.text = "Update the release checklist", .time = 190},
                                   *model.handoffContext(*view->detail().info()))
                  .size(),
              0u)
        << "this recording has no transcript to quote";

    // A change of the model builds the rows again; the popover opens again beside the new row.
    model.changed.emit();
    settle();
    deleteClosed();
    button = view->handoffButton("Update the release checklist");
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->popover());
    EXPECT_TRUE(view->taskPopover() && view->taskPopover()->isVisible());
    EXPECT_TRUE(drawn(button)) << "an open popover keeps its button shown";
    button->click();
    settle();
    deleteClosed();
    EXPECT_FALSE(button->popover());
    EXPECT_FALSE(view->taskPopover());
    hover(button->parentWidget(), false);
    EXPECT_FALSE(drawn(button));

    // While picking tasks there is no hand-off button.
    view->detail().selecting = true;
    view->refresh();
    settle();
    EXPECT_FALSE(view->handoffButton("Update the release checklist"));

    // Notes still being written give nothing to hand off: the row has no button.
    add("busy", [](RecordingInfo& info) { info.summary = Stage::running; });
    write("busy", "summary.md", notes);
    auto busy = open("busy", 1000);
    for (TaskRowView* row : taskRows(*busy)) click(row->text());
    settle();
    EXPECT_FALSE(busy->handoffButton("Update the release checklist"));
    EXPECT_FALSE(busy->taskPopover());
}

TEST_F(RecordingDetailViews, theDesignPicturesTaskOpensItsPopoverOnce) {
    withHandoff = true;
    add("preview", {});
    write("preview", "summary.md", notes);
    model.previewPopover = "Send the beta invite to the design partners";
    auto view = open("preview", 1000);
    settle();
    ASSERT_TRUE(view->taskPopover());
    TaskPopoverButton* button = view->handoffButton("Send the beta invite to the design partners");
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->popover());
    button->popover()->close();
    settle();
    deleteClosed();
    model.changed.emit();
    settle();
    EXPECT_FALSE(view->taskPopover()) << "closed, it does not open again while the task stays named";
}

TEST_F(RecordingDetailViews, theTaskPopoverSitsBesideItsRow) {
    withHandoff = true;
    add("beside", {});
    write("beside", "summary.md", notes);
    auto view = open("beside", 1000);
    const std::string text = "Send the beta invite to the design partners";
    const auto checkBeside = [&](const char* when) {
        SCOPED_TRACE(when);
        TaskPopoverButton* button = view->handoffButton(text);
        ASSERT_TRUE(button && button->popover());
        const AnchoredPopover& popover = *button->popover();
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect row(button->parentWidget()->mapToGlobal(QPoint(0, 0)), button->parentWidget()->size());
        EXPECT_EQ(popover.arrowEdge(), Qt::RightEdge) << "the arrow on the popover's trailing edge";
        EXPECT_EQ(popover.geometry().right() + 1, anchor.left()) << "just before the button";
        EXPECT_NEAR(popover.geometry().center().y(), anchor.center().y(), 1) << "the arrow points at the button";
        EXPECT_TRUE(row.contains(QPoint(row.center().x(), popover.geometry().center().y()))) << "level with its row";
    };

    // Opened together with a rebuild of the rows, before Qt has laid the new rows out.
    model.changed.emit();
    std::optional<HandoffTask> task;
    for (const HandoffTask& each : view->handoffContext()->tasks())
        if (each.text == text) task = each;
    ASSERT_TRUE(task);
    ASSERT_TRUE(view->openTaskPopover(*task));
    settle();
    checkBeside("opened with new rows");

    // The rows are built again while it is open; it opens again beside the new row.
    model.changed.emit();
    settle();
    deleteClosed();
    checkBeside("reopened");
}

TEST_F(RecordingDetailViews, theHeaderSharesOwnRecordingsAndCopiesTheirTexts) {
    std::vector<std::pair<std::string, bool>> shares;
    model.onShare = [&](const std::string& id, bool share) { shares.emplace_back(id, share); };
    withHandoff = true;
    add("own", {});
    write("own", "summary.md", notes);
    write("own", "transcript.md", transcript);
    auto view = open("own", 1000);
    ASSERT_TRUE(view->shareButton());
    view->shareButton()->primaryAction();
    EXPECT_EQ(shares, (std::vector<std::pair<std::string, bool>>{{"own", true}}));

    view->perform(RecordingMenuItem(RecordingMenuItem::Case::copyTranscript));
    ASSERT_TRUE(pasteboard.snapshot());
    EXPECT_EQ(pasteboard.snapshot()->items.at(0),
              (std::vector<PasteboardRepresentation>{{"text/plain", transcript}}))
        << "the transcript as plain text only";
    ASSERT_TRUE(model.handoff.status());
    EXPECT_EQ(model.handoff.status()->text, "Transcript copied");

    view->perform(RecordingMenuItem(RecordingMenuItem::Case::followUpEmail));
    settle();
    EXPECT_EQ(model.place, RecordingsPlace::ask);
    ASSERT_EQ(ask->turns().size(), 1u);
    EXPECT_EQ(ask->turns()[0].question, "Write a follow-up email");
    EXPECT_EQ(ask->turns()[0].scope, "own") << "about this recording only";

    // Without the hand-off's settings the header keeps only the More menu.
    withHandoff = false;
    auto plain = open("own", 1000);
    EXPECT_FALSE(plain->shareButton());
    EXPECT_TRUE(plain->moreButton());
}

// Sharing changes what the header's button offers, so the button is made again in the old one's
// place; the old one's layout item went with it only under LeakSanitizer's eye (a leak at exit).
TEST_F(RecordingDetailViews, theShareButtonMadeAgainTakesTheOldOnesPlace) {
    withHandoff = true;
    add("own", {});
    auto view = open("own", 1000);
    ShareButton* first = view->shareButton();
    ASSERT_TRUE(first);
    QLayout* row = first->parentWidget()->layout();
    const int count = row->count();
    const int index = row->indexOf(first);
    model.isShared = [](const RecordingInfo&) { return true; };
    view->refresh();
    ASSERT_TRUE(view->shareButton());
    EXPECT_NE(view->shareButton(), first);
    EXPECT_EQ(row->count(), count);
    EXPECT_EQ(row->indexOf(view->shareButton()), index);
}

// The entry at `path` of the menu: a title, or the titles of its submenus down to it.
QAction* menuPath(QMenu& menu, std::initializer_list<const char*> path) {
    QMenu* level = &menu;
    QAction* found = nullptr;
    for (const char* title : path) {
        if (!level) return nullptr;
        found = menuEntry(*level, QString::fromUtf8(title));
        if (!found) return nullptr;
        level = found->menu();
    }
    return found;
}

// The header's Share menu hands the agents what the task popover and the selection bar do:
// the cards of the timed tasks, and a prompt file in the recording's own folder that names them.
TEST_F(RecordingDetailViews, theHeadersShareMenuHandsTheAgentsTheEvidence) {
    std::vector<std::string> opened;
    std::vector<fs::path> copiedFiles;
    std::vector<std::string> copied;
    std::vector<fs::path> scripts;
    model.handoff.openAddress = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    model.handoff.copyFiles = [&](const std::vector<fs::path>& files) { copiedFiles = files; };
    model.handoff.copyText = [&](const std::string& text) { copied.push_back(text); };
    model.handoff.openTerminal = [&](const fs::path& script) { scripts.push_back(script); };
    model.handoff.scratchParent = folder / "scratch-handoff";
    fs::create_directories(model.handoff.scratchParent);
    const fs::path project = folder / "project";
    fs::create_directories(project);
    Settings withFolder = settings.current();
    withFolder.integrations.agentFolder = project.string();
    settings.save(withFolder);
    model.handoff.agentFolder = [&] { return project.string(); };
    withHandoff = true;
    withEvidence = true;
    add("header", {});
    write("header", "summary.md", notes);
    auto view = open("header", 1000);
    ShareButton* share = view->shareButton();
    ASSERT_TRUE(share);
    const fs::path evidence = library.root / "header" / "evidence";
    const fs::path handoff = library.root / "header" / "handoff";

    const auto choose = [&](std::initializer_list<const char*> path) {
        share->menuHalf()->click();
        QAction* action = menuPath(*share->menu(), path);
        share->menu()->hide();
        ASSERT_TRUE(action) << *path.begin();
        action->trigger();
        queue.runUntil([&] { return model.handoff.status() && !model.handoff.status()->working; });
    };

    for (const char* web : {"Open in Claude", "Open in ChatGPT"}) {
        SCOPED_TRACE(web);
        copiedFiles.clear();
        choose({web});
        EXPECT_EQ(opened.size(), std::string(web) == "Open in Claude" ? 1u : 2u);
        ASSERT_EQ(copiedFiles.size(), 2u) << "a card for each timed task";
        for (const fs::path& file : copiedFiles) {
            EXPECT_TRUE(fs::exists(file)) << file;
            EXPECT_EQ(file.parent_path(), evidence);
        }
    }

    // A command-line agent reads a prompt written into the recording's folder, naming the cards.
    const auto prompts = [&] {
        std::vector<fs::path> found;
        if (fs::exists(handoff))
            for (const auto& entry : fs::directory_iterator(handoff)) found.push_back(entry.path());
        return found;
    };
    choose({"Claude Code", "Open in project"});
    ASSERT_EQ(scripts.size(), 1u) << (model.handoff.status() ? model.handoff.status()->text : "");
    EXPECT_EQ(model.handoff.status()->text, "Claude Code opened in project");
    ASSERT_EQ(prompts().size(), 1u) << "the prompt is kept with the recording";
    std::ifstream file(prompts()[0]);
    const std::string prompt((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<fs::path> cards;
    for (const auto& entry : fs::directory_iterator(evidence)) cards.push_back(entry.path());
    EXPECT_EQ(cards.size(), 2u);
    for (const fs::path& card : cards) EXPECT_NE(prompt.find(card.string()), std::string::npos) << card << "\n" << prompt;

    choose({"Codex", "Copy Command"});
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.back().rfind("codex \"$(cat '" + handoff.string() + "/prompt ", 0), 0u) << copied.back();
}

TEST_F(RecordingDetailViews, theNotesNamingATeammateSuggestSharingUntilDismissed) {
    ListingTeamSync team;
    team.storage = true;
    SharedEntry teammate;
    teammate.member = "Ana";
    teammate.memberSlug = "ana";
    teammate.recordingID = "other";
    team.entries = {teammate};
    model.team = &team;
    withHandoff = true;
    add("named", {});
    write("named", "summary.md", notes);
    auto view = open("named", 1000);
    ASSERT_TRUE(view->shareSuggestionBar()) << "the notes name Ana, a member of the team";
    expectPictures(*view, "detail-share-suggestion");

    view->shareSuggestionBar()->dismissButton()->click();
    settle();
    EXPECT_FALSE(view->shareSuggestionBar());
    ASSERT_TRUE(view->detail().info());
    EXPECT_TRUE(view->detail().info()->shareHintDismissed) << "the dismissal is kept in the record";

    // Already shared, or without a team storage: no suggestion.
    add("shared", [](RecordingInfo& info) { info.shared = true; });
    write("shared", "summary.md", notes);
    EXPECT_FALSE(open("shared", 1000)->shareSuggestionBar());
    team.storage = false;
    add("alone", {});
    write("alone", "summary.md", notes);
    EXPECT_FALSE(open("alone", 1000)->shareSuggestionBar());
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

QAction* exportEntry(MomentCardView& card, const QString& title) {
    if (!card.exportMenu() || !card.exportMenu()->menu()) return nullptr;
    return menuEntry(*card.exportMenu()->menu(), title);
}

TEST_F(RecordingDetailViews, theMomentCardCopiesAndSavesTheEvidenceOfTheMomentInFocus) {
    withEvidence = true;
    add("evidence", {});
    write("evidence", "summary.md", notes);
    auto view = open("evidence", 1000);
    MomentCardView* card = view->momentCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(view->sideScroll()->widget()->isAncestorOf(card)) << "in the side column of a wide window";
    EXPECT_EQ(card->item().text, "Update the release checklist") << "the first task's moment before any focus";
    EXPECT_EQ(card->item().number, 3);
    ASSERT_TRUE(exportEntry(*card, "Save GIF\u2026")) << "a screen recording offers a GIF";

    card->copyButton()->click();
    EXPECT_EQ(view->evidence()->busy, (std::set<int>{3}));
    // The buttons stay enabled while the card is made, so that the keyboard stays where it was.
    EXPECT_TRUE(card->copyButton()->isEnabled());
    EXPECT_TRUE(card->exportMenu()->isEnabled());
    EXPECT_TRUE(card->showsSpinner());
    EXPECT_EQ(card->statusText(), "Making the evidence\u2026");
    card->copyButton()->click();
    EXPECT_EQ(evidenceWork.size(), 1u) << "one action at a time per moment";
    finishEvidenceWork();
    ASSERT_EQ(pasteboard.contents.items.size(), 1u);
    ASSERT_EQ(pasteboard.contents.items[0].size(), 1u);
    EXPECT_EQ(pasteboard.contents.items[0][0].type, "image/png");
    EXPECT_EQ(pasteboard.contents.items[0][0].data.substr(1, 3), "PNG");
    EXPECT_TRUE(card->copyButton()->isEnabled());
    EXPECT_FALSE(card->showsSpinner());
    EXPECT_EQ(card->statusText(), "Card copied");
    queue.advanceBy(MomentCardView::statusFade);
    EXPECT_DOUBLE_EQ(card->statusOpacity(), 1);
    expectPictures(*view, "detail-moment-card");

    // The message clears itself, and the line fades out.
    queue.advanceBy(EvidenceController::messageLife - MomentCardView::statusFade);
    EXPECT_EQ(card->statusText(), "Card copied");
    queue.advanceBy(MomentCardView::statusFade / 2);
    EXPECT_EQ(card->statusText(), "Card copied") << "the last words stay while the line fades out";
    EXPECT_GT(card->statusOpacity(), 0);
    EXPECT_LT(card->statusOpacity(), 1);
    queue.advanceBy(MomentCardView::statusFade);
    EXPECT_EQ(card->statusText(), "");

    // Saving asks where, under the moment's own name; a cancelled dialog does nothing.
    exportEntry(*card, "Save PNG\u2026")->trigger();
    EXPECT_EQ(savePanel.suggested, (std::vector<std::string>{card->item().fileName("png")}));
    EXPECT_TRUE(evidenceWork.empty());
    EXPECT_TRUE(view->evidence()->busy.empty());
    const struct {
        const char* entry;
        const char* file;
        std::string starts;
        std::string message;
    } saves[] = {{"Save PNG\u2026", "card.png", "\x89PNG", "Card saved"}, {"Save GIF\u2026", "moment.gif", "GIF89a", "GIF saved"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.entry);
        savePanel.answer = folder / save.file;
        exportEntry(*card, save.entry)->trigger();
        finishEvidenceWork();
        std::ifstream written(folder / save.file, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_EQ(data.substr(0, save.starts.size()), save.starts);
        EXPECT_EQ(card->statusText(), qtText(save.message));
    }
}

// A screen reader hears each time mark as "Go to 3:10" and then what the moment belongs to:
// the task's mark and the evidence card's mark of the same moment are told apart.
TEST_F(RecordingDetailViews, aScreenReaderTellsTheTimeMarksOfOneMomentApart) {
    withEvidence = true;
    add("evidence", {});
    write("evidence", "summary.md", notes);
    auto view = open("evidence", 1000);
    std::map<QString, std::vector<QString>> heard; // name: the descriptions under it
    for (const QAbstractButton* button : view->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(view.get()) && button->accessibleName().startsWith("Go to "))
            heard[button->accessibleName()].push_back(button->accessibleDescription());
    ASSERT_TRUE(heard.count("Go to 3:10"));
    EXPECT_EQ(heard["Go to 3:10"].size(), 2u) << "the task's mark and the evidence card's";
    for (auto& [name, descriptions] : heard) {
        SCOPED_TRACE(name.toStdString());
        for (const QString& description : descriptions) EXPECT_FALSE(description.isEmpty());
        std::sort(descriptions.begin(), descriptions.end());
        EXPECT_EQ(std::adjacent_find(descriptions.begin(), descriptions.end()), descriptions.end());
    }
    EXPECT_NE(std::find(heard["Go to 3:10"].begin(), heard["Go to 3:10"].end(), "Update the release checklist"),
              heard["Go to 3:10"].end());
}

TEST_F(RecordingDetailViews, exportEvidenceZipsEveryMomentWhereTheUserChooses) {
    withEvidence = true;
    add("untimed", {});
    write("untimed", "summary.md", "Nothing was timed.\n\n## Tasks\n\n- Write the plan\n");
    auto untimed = open("untimed", 1000);
    EXPECT_FALSE(menuEntries(*untimed->buildMoreMenu()).at("Export Evidence\u2026")) << "no timed items, nothing to export";

    fs::create_directories(folder / "scratch");
    add("evidence", {});
    write("evidence", "summary.md", notes);
    auto view = open("evidence", 1000);
    auto menu = view->buildMoreMenu();
    ASSERT_TRUE(menuEntries(*menu).at("Export Evidence\u2026"));

    // A cancelled dialog starts nothing.
    menuEntry(*menu, "Export Evidence\u2026")->trigger();
    EXPECT_EQ(savePanel.suggested, std::vector<std::string>{"Launch review evidence.zip"});
    EXPECT_FALSE(view->evidence()->exporting);
    EXPECT_TRUE(evidenceWork.empty());

    savePanel.answer = folder / "chosen.zip";
    menuEntry(*menu, "Export Evidence\u2026")->trigger();
    EXPECT_TRUE(view->evidence()->exporting);
    EXPECT_EQ(view->momentCard()->statusText(), "Making the evidence\u2026");
    EXPECT_FALSE(menuEntries(*view->buildMoreMenu()).at("Export Evidence\u2026")) << "one export at a time";
    finishEvidenceWork();
    EXPECT_FALSE(view->evidence()->exporting);
    EXPECT_EQ(view->momentCard()->statusText(), "Evidence exported");
    std::ifstream zip(folder / "chosen.zip", std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
    EXPECT_EQ(head.substr(0, 2), "PK");

    // A place that cannot be written says so on the card.
    savePanel.answer = folder / "missing" / "chosen.zip";
    menuEntry(*view->buildMoreMenu(), "Export Evidence\u2026")->trigger();
    finishEvidenceWork();
    EXPECT_FALSE(view->evidence()->exporting);
    EXPECT_EQ(view->momentCard()->statusText(), "Couldn\u2019t make the evidence");
}

TEST_F(RecordingDetailViews, theMomentCardFollowsTheFocusWhileAnotherMomentIsBeingMade) {
    withEvidence = true;
    add("focus", {});
    write("focus", "summary.md", notes);
    auto view = open("focus", 1000);
    MomentCardView* card = view->momentCard();
    ASSERT_TRUE(card);
    card->copyButton()->click();
    ASSERT_TRUE(view->timeline());
    view->timeline()->timeline().activateMarker(1);
    settle();
    card = view->momentCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->item().number, 4) << "the timeline's click focused the task at 4:02";
    EXPECT_TRUE(card->copyButton()->isEnabled()) << "only the moment being made waits";
    EXPECT_FALSE(card->showsSpinner());
    queue.advanceBy(MomentCardView::statusFade);
    EXPECT_EQ(card->statusText(), "");
    finishEvidenceWork();
    EXPECT_EQ(card->statusText(), "Card copied") << "the controller's message shows under the moment in focus";
    EXPECT_FALSE(card->showsSpinner());
}

TEST_F(RecordingDetailViews, theMomentCardIsShownOnlyWithAMomentAndTheToolsToDrawIt) {
    add("plain", {});
    write("plain", "summary.md", notes);
    add("untimed", {});
    write("untimed", "summary.md", "## Tasks\n\n- Update the release checklist\n");
    add("voice", [](RecordingInfo& info) {
        info.kind = RecordingInfo::Kind::audio;
        info.width = 0;
        info.height = 0;
    });
    write("voice", "summary.md", notes);
    const struct {
        const char* name;
        const char* id;
        bool evidence;
        int width;
        bool card;
    } cases[] = {
        {"no evidence tools", "plain", false, 1000, false},
        {"no timed items", "untimed", true, 1000, false},
        {"narrow window", "plain", true, 859, true},
        {"audio recording", "voice", true, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withEvidence = c.evidence;
        auto view = open(c.id, c.width);
        EXPECT_EQ(view->momentCard() != nullptr, c.card);
        if (!view->momentCard()) continue;
        EXPECT_NE(view->sideScroll()->widget()->isAncestorOf(view->momentCard()), view->isNarrow())
            << "beside the facts under the title of a narrow window";
        if (view->isNarrow()) expectPictures(*view, "detail-moment-card-narrow");
        if (std::string(c.id) == "voice") {
            EXPECT_FALSE(view->momentCard()->exportMenu()->menu()) << "no GIF of an audio recording: a single save button";
            view->momentCard()->exportMenu()->button()->click();
            EXPECT_EQ(savePanel.suggested.back(), view->momentCard()->item().fileName("png"));
        }
    }
}

TEST_F(RecordingDetailViews, theTaskPopoverShowsTheCardOfItsMomentOrItsFailure) {
    withHandoff = true;
    withEvidence = true;
    evidenceRenderer.failOn = "Send the beta invite to the design partners";
    add("cards", {});
    write("cards", "summary.md", notes);
    auto view = open("cards", 1000);
    const auto rows = taskRows(*view);
    ASSERT_EQ(rows.size(), 2u);

    ASSERT_TRUE(view->handoffButton("Update the release checklist"));
    view->handoffButton("Update the release checklist")->click();
    settle();
    TaskPopover* popover = view->taskPopover();
    ASSERT_TRUE(popover);
    queue.runUntil([&] { return popover->card() || popover->cardFailed(); });
    ASSERT_TRUE(popover->card());
    EXPECT_EQ(popover->card()->size(), QSize(210, 200));
    hover(view->handoffButton("Update the release checklist")->parentWidget(), true);
    expectPictures(*view, "detail-task-handoff-button");
    expectGoldenInBothAppearances(*view->handoffButton("Update the release checklist")->popover(), "detail-task-popover-card");
    QAbstractButton* copy = nullptr;
    for (auto* button : popover->findChildren<QAbstractButton*>())
        if (button->text() == "Copy Image") copy = button;
    ASSERT_TRUE(copy);
    copy->click();
    finishEvidenceWork();
    ASSERT_EQ(pasteboard.contents.items.size(), 1u);
    EXPECT_EQ(pasteboard.contents.items[0][0].type, "image/png");
    view->handoffButton("Update the release checklist")->click();
    settle();
    deleteClosed();

    ASSERT_TRUE(view->handoffButton("Send the beta invite to the design partners"));
    view->handoffButton("Send the beta invite to the design partners")->click();
    settle();
    popover = view->taskPopover();
    ASSERT_TRUE(popover);
    queue.runUntil([&] { return popover->card() || popover->cardFailed(); });
    EXPECT_TRUE(popover->cardFailed());
    EXPECT_FALSE(popover->card());
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

const std::string cardNotes = R"(The release slips by a week.

## Tasks

- Update the release checklist [0:10]
- Send the beta invite [0:20]
- Book the review room [0:30]
- Write the changelog [0:40]
- Tell support [0:50]

## Steps

1. Freeze the branch [1:00]
2. None
3. Tag the build

## Decisions

- Keep the pricing page as it is [5:30]
)";

SideCardView* sideCard(QWidget& view, const QString& title) {
    for (QWidget* child : view.findChildren<QWidget*>())
        if (auto* card = dynamic_cast<SideCardView*>(child); card && card->titleButton()->text() == title) return card;
    return nullptr;
}

TEST_F(RecordingDetailViews, sideCardsCollapseFromTwoItemsOnAndKeepTheirHeader) {
    add("cards", {});
    write("cards", "summary.md", cardNotes);
    auto view = open("cards", 1000, 900);
    SideCardView* tasks = sideCard(*view, "Tasks");
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks->titleButton()->accessibleName(), "Tasks, 5");
    EXPECT_EQ(tasks->titleButton()->accessibleDescription(), "Hide");
    // A screen reader hears the title as a button that is open, and shut once pressed.
    const auto heard = [](SideCardView* card) { return QAccessible::queryAccessibleInterface(card->titleButton()); };
    ASSERT_TRUE(heard(tasks));
    EXPECT_EQ(heard(tasks)->role(), QAccessible::Button);
    EXPECT_TRUE(heard(tasks)->state().expandable);
    EXPECT_TRUE(heard(tasks)->state().expanded);
    EXPECT_EQ(taskRows(*view).size(), 5u);
    const auto selectShown = [&] {
        for (auto* button : view->findChildren<QAbstractButton*>())
            if (button->text() == "Select" && button->isVisibleTo(view.get())) return true;
        return false;
    };
    EXPECT_TRUE(selectShown());

    // Numbered rows keep the item's own number when a placeholder is dropped.
    SideCardView* steps = sideCard(*view, "Steps");
    ASSERT_TRUE(steps);
    std::vector<QString> markers;
    for (QWidget* child : steps->findChildren<QWidget*>()) {
        if (!dynamic_cast<SideRowView*>(child)) continue;
        for (auto* label : child->findChildren<QLabel*>())
            if (label->text().endsWith('.')) markers.push_back(label->text());
    }
    EXPECT_EQ(markers, (std::vector<QString>{"1.", "3."}));

    click(tasks->titleButton());
    settle();
    tasks = sideCard(*view, "Tasks");
    ASSERT_TRUE(tasks);
    EXPECT_TRUE(tasks->collapsed());
    EXPECT_FALSE(tasks->body());
    EXPECT_EQ(tasks->titleButton()->accessibleDescription(), "Show");
    EXPECT_TRUE(heard(tasks)->state().collapsed);
    EXPECT_FALSE(heard(tasks)->state().expanded);
    EXPECT_TRUE(taskRows(*view).empty()) << "a collapsed card shows its header only";
    EXPECT_FALSE(selectShown()) << "nor its accessory";
    expectPictures(*view, "detail-cards-collapsed");

    // A card of one item has no count and its title does nothing.
    SideCardView* decisions = sideCard(*view, "Decisions");
    ASSERT_TRUE(decisions);
    EXPECT_EQ(decisions->titleButton()->accessibleName(), "Decisions");
    // Its title is a heading, not a button that says "Hide" and does nothing.
    QAccessibleInterface* title = heard(decisions);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_TRUE(title->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(title->actionInterface() == nullptr || title->actionInterface()->actionNames().isEmpty());
    EXPECT_FALSE(title->state().focusable);
    click(decisions->titleButton());
    settle();
    decisions = sideCard(*view, "Decisions");
    ASSERT_TRUE(decisions);
    EXPECT_FALSE(decisions->collapsed());

    click(sideCard(*view, "Tasks")->titleButton());
    settle();
    EXPECT_EQ(taskRows(*view).size(), 5u) << "a second click expands it again";
}

TEST_F(RecordingDetailViews, theVisibilityLineNamesWhoSeesTheRecording) {
    add("private", {});
    add("shared", [](RecordingInfo& info) { info.shared = true; });
    const struct {
        const char* id;
        QString words;
    } cases[] = {{"private", "Only me"}, {"shared", "Team"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto view = open(c.id, 1000);
        auto* label = view->findChild<QLabel*>("visibility");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), c.words);
    }
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingDetailViews, theTopEdgeFadeEasesInAndOutWithTheSideScrollUnlessMotionIsReduced) {
    add("fade", {});
    write("fade", "summary.md", notes);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        theme->appearance().setReduceMotionOverride(reduced);
        auto view = open("fade", 900, 560);
        ASSERT_TRUE(view->isRoomy());
        QScrollBar* bar = view->sideScroll()->verticalScrollBar();
        bar->setRange(0, 100);
        bar->setValue(3);
        if (reduced) {
            EXPECT_DOUBLE_EQ(view->mediaFadeOpacity(), 1) << "at once";
        } else {
            EXPECT_DOUBLE_EQ(view->mediaFadeOpacity(), 0);
            EXPECT_TRUE(view->mediaFade()->isVisible());
            queue.advanceBy(std::chrono::milliseconds(75));
            EXPECT_GT(view->mediaFadeOpacity(), 0.5) << "eased out: more than half way at half time";
            EXPECT_LT(view->mediaFadeOpacity(), 1);
            queue.advanceBy(std::chrono::milliseconds(80));
            EXPECT_DOUBLE_EQ(view->mediaFadeOpacity(), 1);
        }
        bar->setValue(0);
        if (!reduced) queue.advanceBy(std::chrono::milliseconds(155));
        EXPECT_DOUBLE_EQ(view->mediaFadeOpacity(), 0);
        EXPECT_FALSE(view->mediaFade()->isVisible());
    }
    theme->appearance().setReduceMotionOverride(std::nullopt);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingDetailViews, aSideRowGrowsWithTheFontOfItsText) {
    const QString words = "A point long enough to wrap onto more lines in a narrow side column";
    SideRowView row(std::nullopt, words.toStdString(), 65.0, false, {});
    row.resize(220, 100);
    row.show();
    QLabel* body = nullptr;
    for (auto* label : row.findChildren<QLabel*>())
        if (label->text() == words) body = label;
    ASSERT_TRUE(body);
    const int before = row.heightForWidth(220);
    EXPECT_GT(before, row.heightForWidth(2000)) << "it wraps when narrow";
    QFont larger = body->font();
    if (larger.pixelSize() > 0)
        larger.setPixelSize(larger.pixelSize() * 2);
    else
        larger.setPointSizeF(larger.pointSizeF() * 2);
    body->setFont(larger);
    settle();
    EXPECT_GT(row.heightForWidth(220), before) << "heights found with the old font are not kept";
}

TEST_F(RecordingDetailViews, theSideRowOfTheMomentInFocusIsTinted) {
    add("tint", {});
    write("tint", "summary.md", notes);
    auto view = open("tint", 1000);
    const auto tinted = [&] {
        std::vector<std::string> texts;
        for (QWidget* child : view->findChildren<QWidget*>())
            if (auto* row = dynamic_cast<SideRowView*>(child); row && row->highlighted()) texts.push_back(row->text());
        return texts;
    };
    EXPECT_TRUE(tinted().empty()) << "nothing is in focus yet";
    // The decision at 5:30 is the fifth timed item of the notes.
    view->detail().focus = 5;
    view->refresh();
    settle();
    EXPECT_EQ(tinted(), std::vector<std::string>{"Keep the pricing page as it is"});
}

} // namespace
} // namespace tovrin
