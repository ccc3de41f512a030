#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Ask/AnswerText.hpp"
#include "OrvelCore/Ask/AskModel.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

namespace tovrin::AskPage {

// "Answers from 1 transcribed recording" or "Answers from %d transcribed recordings" for the
// library's recordings that a question reads (`AskModel::reads`).
std::string countLine(const std::vector<RecordingInfo>& recordings);

// The suggested questions, or three fixed ones while there are none.
std::vector<std::string> suggestionRows(const std::vector<std::string>& questions);

// "Reading %d recordings…" with the number of the turn's sources.
std::string readingLine(const AskModel::Turn& turn);
// What a turn shows of an answer too long to show, as the notes say it of theirs.
std::string tooLongLine();

// What a failed turn says: the engine's own reason, with the way to the settings that fix it,
// or, when no reason is known, what to check.
struct FailureNote {
    std::string text;
    std::optional<std::string> settingsButton; // "Open Settings", as the notes tab has it
    bool operator==(const FailureNote&) const = default;
};
FailureNote failureNote(const AskModel::Turn& turn);

// Whether an answer shows as a list (it has at least one item line) rather than as rich text.
bool showsAsList(std::string_view answer);

// The own recordings a rich answer cites, once each in the order of their first citation;
// citations of team recordings, numbers out of range and recordings no longer listed are
// left out.
std::vector<RecordingInfo> citedRecordings(std::string_view answer, const AskModel::Turn& turn,
                                           const std::vector<RecordingInfo>& recordings);

// What a citation link of a turn opens: the cited recording and the second; none for a link
// that is no citation or names no source of the turn.
struct CitedMoment {
    OpenRecording recording;
    double seconds = 0;
    bool operator==(const CitedMoment&) const = default;
};
std::optional<CitedMoment> citedMoment(std::string_view link, const AskModel::Turn& turn);

// What the header of a group of answer items names: the cited recording, own or shared.
struct SourceDescription {
    std::optional<std::string> bundleID;
    std::string title;
    Date date{};
    std::optional<std::string> owner;    // the team member who shared it
    std::optional<Json> meetingIdentity; // the people of an own recording's meeting
    bool operator==(const SourceDescription&) const = default;

    // The owner, when there is one, and the day label, joined with " · ".
    std::string detail() const;
};

// The recording a citation names, as the library or the team's shared list holds it; none
// when neither does.
std::optional<SourceDescription> describe(const OpenRecording& source, const std::vector<RecordingInfo>& recordings,
                                          const std::vector<SharedEntry>& shared);

// One entry of an answer shown as a list: a line of text, or an item shown as a task row.
struct ListEntry {
    bool isItem = false;
    std::string text;
    // Items only: the header that starts a group (none when the item continues the group
    // before it, or its source is unknown) and whether space stands above it.
    std::optional<SourceDescription> header;
    bool spaceAboveHeader = false;
    std::optional<OpenRecording> source; // the cited recording, when the turn names it
    // A linked item shows the task of the cited own recording's notes: its text, time, done
    // mark and what was sent of it; its check box acts on `recordingID`.
    bool linked = false;
    std::optional<double> time;
    bool done = false;
    std::optional<std::string> recordingID;
    std::vector<RecordingInfo::SentTask> sent;
    bool operator==(const ListEntry&) const = default;

    // Where the row opens its recording: a linked task at its time, a plain item at the
    // answer's time; none without a source.
    bool opens() const { return source.has_value(); }
    // The leading inset of the row: plain items stand 28 points in.
    double leadingInset() const { return isItem && !linked ? 28 : 0; }
};

// Finds the task of an own recording's notes cited near a moment (the recordings model's
// `taskItem`).
using TaskLookup = std::function<std::optional<SummaryDocument::Item>(const std::string& id, std::optional<double> near)>;

// The entries of an answer's lines: items grouped under a header for each run of items that
// cite the same recording (or none), linked to the cited recording's task when one is near.
std::vector<ListEntry> answerList(const std::vector<AskAnswer::AnswerLine>& lines, const AskModel::Turn& turn,
                                  const std::vector<RecordingInfo>& recordings, const std::vector<SharedEntry>& shared,
                                  const TaskLookup& taskItem);

} // namespace tovrin::AskPage
