#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Transcription/RecordingTranscript.hpp"
#include "OrvelCore/Transcription/SpeakerRoster.hpp"

namespace tovrin {

// The speaker labels of a transcript and the text rules around them: reading the roster back
// from transcript.md, measuring who spoke how much, turning "whose is each segment" into
// labels and a roster, renaming a speaker in the transcript and the notes, and finding notes
// lines that speak about the recorder. Labels are plain texts: the owner label ("Me" unless
// the recorder's name is known), a person's name, or "Speaker " and a number. Pure functions.
namespace SpeakerLabels {

// Whose a segment is: one of the diarized voices, the recorder, or nobody known.
struct Who {
    enum class Kind { other, me, unknown };
    Kind kind = Kind::unknown;
    int voice = 0; // the diarized voice of `other`; 0 for the other kinds

    static Who other(int voice) { return {Kind::other, voice}; }
    static Who me() { return {Kind::me, 0}; }
    static Who unknown() { return {Kind::unknown, 0}; }
    bool operator==(const Who&) const = default;
};

// The roster of the "<!-- speakers: ... -->" line among the first six lines of a
// transcript.md; none when there is no such line or it names nobody.
std::optional<SpeakerRoster> markedSpeakers(std::string_view markdown);

// Label → share of the words of the labelled paragraphs; empty when nothing is labelled.
std::map<std::string, double> speechAmounts(std::string_view markdown);

// The marked speakers of transcript.md with the one-voice rule (`SpeakerRoster::build`) applied
// to their speech amounts; none without a marker line.
std::optional<SpeakerRoster> roster(std::string_view markdown, bool callApplication);

struct Assignment {
    std::vector<RecordingTranscript::Segment> segments;
    std::optional<SpeakerRoster> roster;
};

// Labels the segments from their `whos` (one per segment): unknown segments take their
// neighbour's speaker, named voices their name (`voiceNames`, voice → name), the others
// "Speaker N" numbered from 2 when the recorder speaks, else from 1. With `loneVoice` a
// single voice without the recorder is taken for the recorder.
Assignment assign(const std::vector<Who>& whos, const std::vector<RecordingTranscript::Segment>& segments,
                  const std::string& ownerLabel, bool loneVoice, const std::map<int, std::string>& voiceNames);

// Whether `oldLabel` of `roster` may be renamed to `newName`: a new label of 1 to 40
// characters (trimmed) not already in the roster and free of line feeds, "*", ";", ":", "<",
// ">", "[", "]" and "=".
bool canRename(std::string_view oldLabel, std::string_view newName, const SpeakerRoster& roster);

// transcript.md with the marker line and the bold paragraph labels of `oldLabel` renamed;
// unchanged when the transcript has no marker line or the rename is not allowed.
std::string renameInTranscript(std::string_view oldLabel, std::string_view newName, std::string_view markdown);

// Notes with `oldName` replaced by the trimmed `newName` wherever it stands as a whole word;
// "Me" is replaced only as the first owner of an owner comment.
std::string replacingName(std::string_view oldName, std::string_view newName, std::string_view notes);

// Notes with a speaker renamed; a person's first name alone follows the rename unless another
// speaker of the roster (`me`, `others` before the rename) shares it.
std::string renameInNotes(std::string_view oldLabel, std::string_view newName, std::string_view notes,
                          const std::optional<std::string>& me, const std::vector<std::string>& others);

// The trimmed name, then its parts of three or more characters between spaces, ".", "@"
// and "_".
std::vector<std::string> nameVariants(std::string_view name);

// The lines of notes that speak about the recorder in the third person ("the user", "the
// speaker", ...) or by one of `names`; headings and comment lines are skipped.
std::vector<std::string> recorderMentions(std::string_view notes, const std::vector<std::string>& names);

} // namespace SpeakerLabels
} // namespace tovrin
