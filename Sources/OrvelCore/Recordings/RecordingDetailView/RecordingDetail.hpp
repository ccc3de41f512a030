#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Evidence/EvidenceItem.hpp"
#include "OrvelCore/Handoff/HandoffTask.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"
#include "OrvelCore/Recordings/ProcessingNotes.hpp"
#include "OrvelCore/Recordings/RecordingsHome/AskBar.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

namespace tovrin {

// The geometry rules of the detail screen: the side column beside the main one from 860
// points of width on, and the room the player takes in it.
namespace DetailLayout {

inline constexpr double wideWidth = 860;
inline constexpr double sideColumnWidth = 330;
inline constexpr double columnWidth = 620;

bool isWide(double width);
// Width over height of the video when the record gives a usable size, else 1.6.
double aspect(const RecordingInfo* info);
// The height the player takes at the top of the side column.
double playerHeight(bool audio, double aspect);
// Whether the side column has room for its cards under the player.
bool isRoomy(double height, bool audio, double aspect);
// The width of the media area in the row under the title of a narrow window.
double narrowMediaWidth(bool audio, double aspect);
// Whether the side column's content has moved under its fixed player.
bool isScrolled(double offset);

} // namespace DetailLayout

// What the notes tab shows: the finished notes, the draft notes while the notes are being
// written, the provisional notes after an interrupted review, a stage note, or the live steps.
enum class NotesColumnState { notes, draft, interrupted, stageNote, liveSteps };
// What the transcript tab shows.
enum class TranscriptColumnState { transcript, liveTranscript, stageNote, liveSteps };

// The arguments of a stage note.
struct StageNoteInput {
    RecordingInfo::Stage stage = RecordingInfo::Stage::pending;
    StageNoteContent::Kind kind = StageNoteContent::Kind::summary;
    bool hasMicrophone = true;
    bool remote = false;
    std::optional<std::string> failure;
    std::optional<std::string> failureCode;
    bool tooLong = false; // the text is there but over its limit

    StageNoteContent content() const {
        if (tooLong) return StageNoteContent::tooLong(kind);
        return StageNoteContent::make(stage, kind, hasMicrophone, remote, failure, failureCode);
    }
    bool operator==(const StageNoteInput&) const = default;
};

// The state and the rules of one open recording's detail screen, free of any view: which
// texts it shows, what each tab shows, the title being edited, the downloads of a team
// recording, and the writes to the recording's record. Everything is read afresh from the
// model and the recording's folder on every call. Main thread only.
class RecordingDetail {
public:
    RecordingDetail(RecordingsModel& model, OpenRecording opened);

    RecordingsModel& model() const { return m_model; }
    const OpenRecording& opened() const { return m_opened; }

    // The own record, looked up in the model's list on every call.
    std::optional<RecordingInfo> info() const;
    // The team entry of a team recording.
    std::optional<SharedEntry> sharedEntry() const;
    bool isAudio() const;
    double aspect() const;

    std::optional<std::string> summaryMarkdown() const;
    std::optional<std::string> transcriptMarkdown() const;
    std::optional<std::string> provisionalNotes() const;
    // Whether the finished notes or transcript are not shown for being over the limit every
    // reader keeps: an own file larger than that, or a teammate's that stopped downloading
    // there. The tab then shows a stage note that says so.
    bool isTooLong(StageNoteContent::Kind kind) const;
    std::optional<std::vector<TranscriptDocument::Paragraph>> liveTranscript() const;
    std::optional<RecordingLive::Step> processingStep() const;
    // The length the view shows and scrubs over: the media's own once its player knows it,
    // else what the record or the team entry says (held to a sane bound when read).
    double duration() const;
    // Whether the media's own length was new.
    bool setMediaLength(std::optional<double> seconds);
    std::optional<NoteTemplate::ID> templateID() const;
    // The timed task items of the notes (or of the draft notes), in document order.
    std::vector<std::pair<double, std::string>> timedTasks() const;
    RecordingInfo::Stage remoteStage(bool available) const;
    // Whether the live state is about this recording (both without an id counts).
    bool isLive() const;

    NotesColumnState notesState() const;
    TranscriptColumnState transcriptState() const;
    // The More menu opens except while the media file is being saved.
    bool moreMenuEnabled() const { return processingStep() != RecordingLive::Step::saving; }
    StageNoteInput notesStageNote() const;
    StageNoteInput transcriptStageNote() const;
    // The failure note above finished notes: only while nothing is being processed.
    std::optional<StageNoteInput> notesFailureNote() const;
    // The stage note of the provisional notes after an interrupted or failed review.
    StageNoteInput interruptedNote() const;
    // Who wrote the notes: the engine's name (and model), for finished notes only.
    std::optional<std::string> engineLabel() const;
    // The template picker is offered to own recordings and works once processing is over and
    // the transcript is done.
    bool templatePickerEnabled() const;
    // Whether the notes may be written again from the transcript now: an own recording whose
    // transcript is done, with nothing being processed.
    bool offersRegenerate() const;

    // The line of the meeting's people under the subtitle: the other party's badge, when there
    // is one, and the people as named beside the title being edited. None without a meeting
    // identity that reads, or without other people in it.
    struct MeetingLine {
        std::optional<MeetingIdentity::Badge> badge;
        std::string text;
        bool operator==(const MeetingLine&) const = default;
    };
    std::optional<MeetingLine> meetingLine() const;

    // What a hand-off knows of the open recording: the model's context of an own recording;
    // for a team recording the downloaded notes and transcript with the sends kept for it in
    // the user defaults, none until the notes are downloaded.
    std::optional<HandoffContext> handoffContext() const;

    // The ready question the ask dock offers, chosen by the kind of notes.
    std::optional<std::string> followUpSuggestion() const;
    // The ask dock of this recording (own recordings only; a team recording has none).
    std::optional<AskBarDock> askDock(std::function<void()> copyNotes) const;

    // The media file of an own recording; none when the record names no file or a name the
    // library refuses.
    std::optional<std::filesystem::path> videoFile() const;
    // What the player is given: the media file when it is there. A record whose file is gone,
    // or not written yet, gives none, so that the player shows it has nothing to play.
    std::optional<std::filesystem::path> mediaToPlay() const;

    // The timed items of the notes, and the one in focus (by number).
    std::vector<EvidenceItem> evidenceItems() const;
    // Whether the notes hold that text among the items of their notes, topic and other
    // sections (those the closed details keep out of sight).
    bool isNotesItem(const std::string& text) const;
    std::optional<int> focus;
    std::optional<EvidenceItem> focusedItem() const;
    // The moment the still picture shows: the focused item, else the first task's, else the first.
    std::optional<EvidenceItem> posterMoment() const;
    // While playing, the focus follows the playhead: the latest item at most half a second ahead.
    // Returns whether the focus changed.
    bool followPlayhead(double time);
    // A timeline click on an item's exact time focuses it.
    void focusExactTime(double time);

    // Picking tasks to send together, by task key (text, "|", whole seconds).
    std::set<std::string> selected;
    bool selecting = false;
    void toggleTask(const std::string& key);
    void clearSelection();
    void selectAll(const std::string& markdown);
    // The design pictures' pose: the tasks whose text is in `texts`.
    void applyPreviewSelection(const std::set<std::string>& texts);
    // The picked tasks of the notes, in notes order.
    std::vector<HandoffTask> selectedTasks() const;

    // Title editing: an edit is pending while `title` differs from `shownTitle`.
    std::string title;
    std::string shownTitle;
    std::optional<std::string> remoteSummary;
    std::optional<std::string> remoteTranscript;
    // The teammate's text was refused for being over its limit.
    bool remoteSummaryTooLong = false;
    bool remoteTranscriptTooLong = false;
    bool remoteLoading = false;
    // The side cards shown with their header only, by section index; new for each opened recording.
    std::set<std::size_t> collapsedCards;
    std::set<OpenRecording> expandedDetails;
    bool detailsExpanded() const { return expandedDetails.contains(m_opened); }
    void setDetailsExpanded(bool expanded);

    // Takes the record's title (or the team entry's) into the title being edited.
    void loadTitle();
    // The display title changed underneath: followed while no edit is pending.
    void followDisplayTitle();
    // Saves an edited title. Returns a message for the user when the record could not be read
    // or written; then nothing changes on screen and nobody is told of a new title.
    std::optional<std::string> commitTitle();
    // The teammates the notes or the transcript name, to offer sharing with: only for an own
    // recording that is not shared and whose hint was not dismissed, with a team storage (or
    // the design pictures' team), nothing processing and notes written. The candidates are
    // `roster` and then the members of the team's shared recordings; `me` is left out.
    std::vector<std::string> shareSuggestions(const std::vector<std::string>& roster, std::string_view me) const;
    // Remembers in the record that the suggestion was turned down. Returns a message for the
    // user when the record could not be read or written.
    std::optional<std::string> dismissShareHint();

    // Stores the chosen note template and asks for new notes. Returns a message for the user
    // when the record could not be read or written; then no new notes are asked for.
    std::optional<std::string> pickTemplate(const std::optional<std::string>& name);

private:
    // Reads recording.json of the open recording afresh, changes it and saves it; false when it
    // could not be read, decoded or saved.
    bool updateRecord(const std::function<void(RecordingInfo&)>& change) const;
    // A text of the recording's folder, read again only when its file changed since.
    std::optional<std::string> readText(std::string_view name) const;
    bool isOverLimit(std::string_view name) const;

    // What the notes give the playhead, parsed from the text they were read as: the notes are
    // asked for on every playback tick, and parsed only when that text changed.
    struct ParsedNotes {
        std::string markdown;
        std::vector<EvidenceItem> items;
        std::set<std::string> noteTexts;
    };
    // The parsed notes as they read now; none when there are no notes.
    const ParsedNotes* parsedNotes() const;

    RecordingsModel& m_model;
    OpenRecording m_opened;
    std::optional<double> m_mediaLength;
    mutable std::optional<ParsedNotes> m_parsed;
    // The texts as last read, each beside the stamp its file had then: a playback tick asks
    // for the notes several times, and a look at the file costs less than reading it.
    struct ReadText {
        FileStamp stamp;
        std::optional<std::string> text; // none: not UTF-8, said once and not shown
    };
    mutable std::map<std::string, ReadText, std::less<>> m_texts;
};

} // namespace tovrin
