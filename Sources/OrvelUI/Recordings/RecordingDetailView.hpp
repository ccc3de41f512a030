#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "OrvelCore/Evidence/EvidenceController.hpp"
#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTask.hpp"
#include "OrvelCore/Recordings/RecordingMenus.hpp"
#include "OrvelCore/Notes/NotesText.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/TaskRow.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailActions.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailFacts.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"
#include "OrvelUI/Notes/NotesTextView.hpp"
#include "OrvelUI/Recordings/MomentCardView.hpp"
#include "OrvelUI/Recordings/VideoTimelineView.hpp"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace tovrin {

class AskBarDockView;
class AskModel;
class HandoffToast;
class Keychain;
class SelectionBar;
class SettingsStore;
class ShareButton;
class ShareSuggestionBar;
class SideRowView;
class TaskPopover;
class TeamDocuments;
class TaskPopoverButton;
class TaskRowView;
class TitleField;
class AudioPeaksStore;
class AudioPlayers;
class MainQueue;
class MediaReader;
class Pasteboard;
class SerialQueue;
class UnderlineTabs;
class Workspace;
struct RecordingMenuItem;

// What the detail screen plays and copies with; all outlive the view.
struct RecordingDetailServices {
    MainQueue& mainQueue;
    SerialQueue& renderQueue; // where posters are rendered
    MediaReader& reader;
    AudioPlayers& players;
    Pasteboard* pasteboard = nullptr; // copies of the notes; Qt's clipboard without one
    AudioPeaksStore* peaks = nullptr; // the waveform of audio recordings; none draws a flat line
    Workspace* workspace = nullptr;   // shows the media file in the file manager
    // Asks where an export goes, with the suggested file name; none when the user cancels.
    // Without one a save dialog asks.
    std::function<std::optional<std::filesystem::path>(const std::string& suggestedName)> chooseExportTarget;
    AskModel* ask = nullptr; // takes the questions of the ask dock; none shows no dock
    // What the hand-off menus read (task systems, agents, keys); without both the view offers
    // no share button, selection bar or task popover.
    const SettingsStore* settings = nullptr;
    Keychain* keychain = nullptr;
    // What draws the evidence of a moment (its card and GIF); without it the view offers no
    // moment card and the task popover shows no card.
    const EvidenceTools* evidence = nullptr;
    // Where a saved card or GIF goes; the desktop's save dialog without one.
    EvidenceSavePanel* savePanel = nullptr;
    // Where evidence is drawn and encoded; a thread of its own per action without one.
    EvidenceController::Background evidenceWork;
};

// One open recording: the way back, its title, the player beside the notes in a wide window
// (above them in a narrow one), the Notes and Transcript tabs with what processing has given
// so far, and the notes' cards in the side column. Each opened recording gets a view of its
// own, with its own player. Follows the model and the live state; main thread only.
class RecordingDetailView final : public QWidget {
    Q_OBJECT
public:
    RecordingDetailView(RecordingsModel& model, OpenRecording opened, RecordingDetailServices services,
                        QWidget* parent = nullptr);
    ~RecordingDetailView() override;

    RecordingDetail& detail() { return m_detail; }
    MediaPlayerController& player() { return *m_player; }
    bool isNarrow() const { return m_narrow; }
    // What the notes tab and the transcript tab show now.
    NotesColumnState shownNotesState() const { return m_shownNotes; }
    TranscriptColumnState shownTranscriptState() const { return m_shownTranscript; }
    // The message of the last write that failed, as shown under the title.
    QString notice() const;

    QAbstractButton* backButton() const { return m_back; }
    QAbstractButton* moreButton() const { return m_more; }
    // The More menu as it opens now; none for a team recording.
    std::unique_ptr<QMenu> buildMoreMenu();
    void perform(const RecordingMenuItem& item);
    // Copies the notes as an e-mail would carry them: HTML, RTF made of it, and plain text.
    void copyForEmail();
    AskBarDockView* askDock() const { return m_dock.get(); }
    // The hand-off controls: the header's share button, the bar over picked tasks (while
    // picking), the status toast and the bar proposing to share with the people named.
    ShareButton* shareButton() const { return m_share; }
    SelectionBar* selectionBar() const { return m_selectionBar; }
    HandoffToast* handoffToast() const { return m_toast; }
    ShareSuggestionBar* shareSuggestionBar() const { return m_suggestion; }
    // Opens the popover of one task beside its row's hand-off button; none when the notes
    // give nothing to hand off or the task has no row.
    TaskPopover* openTaskPopover(const HandoffTask& task);
    // The open task popover, and the hand-off button of the row of a task (none while picking).
    TaskPopover* taskPopover() const;
    TaskPopoverButton* handoffButton(const std::string& taskText) const;
    std::optional<HandoffContext> handoffContext() const;
    TitleField* titleField() const { return m_titleField; }
    UnderlineTabs* tabs() const { return m_tabs; }
    VideoTimelineView* timeline() const { return m_timeline; }
    // The evidence of the moment in focus (none without one, for a team recording or without
    // the evidence tools), and the controller that makes it.
    MomentCardView* momentCard() const { return m_momentCard; }
    EvidenceController* evidence() const { return m_evidence.get(); }
    // The exporter of the own recording's evidence; none for a team recording.
    std::optional<EvidenceExporter> evidenceExporter() const;

    bool isRoomy() const { return m_roomy; }
    bool sideScrolled() const { return m_sideScrolled; }
    QScrollArea* sideScroll() const { return m_sideScroll; }
    QScrollArea* notesScroll() const { return m_scroll; }
    // The layer over the top of the side column that shows content has moved under the player.
    QWidget* mediaFade() const { return m_fade; }
    // How much of it shows: it fades in and out as the column scrolls.
    double mediaFadeOpacity() const;
    // The fade into the page over the foot of the side column's scroll area.
    QWidget* footerFade() const { return m_footerFade; }

    // Builds the content again from the model (also run on every change of it).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool offersHandoff() const { return m_services.settings && m_services.keychain; }
    void rebuildShareButton();
    void updateBottomBar();
    void updateShareSuggestion();
    void placeBottom();
    QWidget* makeTaskPopover(const HandoffTask& task);
    void reopenTaskPopover(std::optional<std::string> key);
    void copyPlainText(const std::string& text);
    void load();
    void takeTeamMedia(std::optional<std::string> address);
    void loadRoster();
    void loadWaveform();
    void followRecord();
    void recolour();
    void buildHeader(QVBoxLayout* root);
    void buildSideColumn(QHBoxLayout* body);
    void buildTitleBlock(QVBoxLayout* column);
    void updateTitleNotes();
    void commitTitle();
    void showTitleInField();
    void showNotice(const std::optional<std::string>& message);
    QWidget* mediaArea(QWidget* parent);
    QWidget* factsBlock(QWidget* parent);
    DetailFacts facts() const;
    QWidget* notesColumn(QWidget* parent);
    QWidget* transcriptColumn(QWidget* parent);
    QWidget* notesText(const std::vector<NoteBlock>& blocks, std::optional<int> highlighted, QWidget* parent,
                       bool interactive = false);
    QWidget* summaryBody(const std::string& markdown, QWidget* parent);
    QWidget* sideCards(QWidget* parent);
    QWidget* writerLine(QWidget* parent);
    QWidget* buildMomentCard(QWidget* parent);
    void updateMomentCard();
    void copyEvidence(const EvidenceItem& item);
    void saveEvidence(const EvidenceItem& item, bool gif);
    TaskRow taskRow(const SummaryDocument::Item& item, const std::optional<RecordingInfo>& record);
    void seek(double seconds);
    void placeFade();
    void showMoment(double seconds);
    void updateFocus();
    void playerChanged();
    void applyPreviewScrolls();
    static void layOutScrolledPage(QScrollArea& area);
    // Shows `widget`, a hidden part of `area`'s page, and lays the page out once, from the top.
    static void showInScrolledPage(QWidget& widget, QScrollArea& area);
    void layOutPages();
    void exportFile(const std::filesystem::path& source, const std::string& suggestedName);
    // What the menus' entries can do now.
    DetailActions::Availability availability() const;
    // Asks where the zip of every moment's evidence goes, then makes it there.
    void exportEvidence();

    RecordingDetailServices m_services;
    RecordingDetail m_detail;
    std::unique_ptr<MediaPlayerController> m_player;
    std::unique_ptr<TeamDocuments> m_teamDocuments; // a teammate's recording only
    bool m_narrow = false;
    std::optional<AudioPeaks> m_waveform;
    double m_lastDuration = 0;
    NotesColumnState m_shownNotes = NotesColumnState::stageNote;
    TranscriptColumnState m_shownTranscript = TranscriptColumnState::stageNote;

    QAbstractButton* m_back = nullptr;
    QAbstractButton* m_more = nullptr;
    TitleField* m_titleField = nullptr;
    QLabel* m_titleText = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_subtitle = nullptr;
    QVBoxLayout* m_titleNotesSlot = nullptr;
    // What the meeting line and the notes under the subtitle show, to build them only anew.
    std::optional<std::tuple<std::optional<RecordingDetail::MeetingLine>, std::optional<std::string>, std::vector<CaptureIssue>>>
        m_titleNotes;
    UnderlineTabs* m_tabs = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_columnContent = nullptr;
    QVBoxLayout* m_mediaRowSlot = nullptr;
    QVBoxLayout* m_tabSlot = nullptr;
    QWidget* m_side = nullptr;
    QVBoxLayout* m_sideFixed = nullptr;
    QScrollArea* m_sideScroll = nullptr;
    QVBoxLayout* m_sideSlot = nullptr;
    QWidget* m_fade = nullptr;
    QWidget* m_footerFade = nullptr;
    bool m_roomy = true;
    bool m_sideScrolled = false;
    std::optional<double> m_appliedSideScroll;
    bool m_appliedNotesEnd = false;
    std::optional<std::set<std::string>> m_appliedPreviewSelection;
    // The notes texts on screen with the blocks they show, whose highlight follows the focus.
    std::vector<std::pair<QPointer<NotesTextView>, std::vector<NoteBlock>>> m_notesViews;
    // The rows of the side cards on screen, whose tint follows the focus: a playback tick that
    // moves the focus visits them, not every widget of the view.
    std::vector<QPointer<TaskRowView>> m_taskRows;
    std::vector<QPointer<SideRowView>> m_sideRows;
    // Adds the closed details of the notes shown, without building the rest again; none while
    // they are open or not shown.
    std::function<bool()> m_openDetails;
    QPointer<VideoTimelineView> m_timeline;
    std::unique_ptr<EvidenceSavePanel> m_ownSavePanel;
    std::unique_ptr<EvidenceController> m_evidence;
    Connection m_evidenceChanged;
    QPointer<MomentCardView> m_momentCard;
    std::optional<double> m_shownMoment;
    Connection m_playerChanged;
    QWidget* m_main = nullptr;
    std::unique_ptr<AskBarDockView> m_dock;
    QHBoxLayout* m_trailing = nullptr;
    ShareButton* m_share = nullptr;
    std::optional<std::tuple<std::optional<bool>, std::optional<std::string>, RecordingMenus::Facts>> m_shareInputs;
    SelectionBar* m_selectionBar = nullptr;
    QWidget* m_selectionFade = nullptr;
    std::vector<HandoffTask> m_selectionTasks;
    HandoffToast* m_toast = nullptr;
    Connection m_handoffChanged;
    Connection m_restack;
    QVBoxLayout* m_suggestionSlot = nullptr;
    QSpacerItem* m_tabsGap = nullptr;
    // Where the keyboard goes once the next refresh has made the parts again, when the action
    // that leads there was not done on that part: the renamed speaker's label, or Select once
    // picking tasks ends.
    struct FocusWanted {
        bool selectTasks = false;
        QString speaker;
    };
    std::optional<FocusWanted> m_focusWanted;
    ShareSuggestionBar* m_suggestion = nullptr;
    std::vector<std::string> m_suggested;
    std::optional<std::vector<std::string>> m_roster; // the team's member names, once listed
    QPointer<QWidget> m_popover; // the open task popover
    std::optional<std::string> m_popoverTask; // the key of the task whose popover is open
    std::optional<std::string> m_autoOpened;  // the design pictures' task whose popover opened
    Connection m_modelChanged;
    Connection m_liveChanged;
    bool m_refreshQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
