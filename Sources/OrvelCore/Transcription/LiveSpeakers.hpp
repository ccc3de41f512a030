#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Transcription/FrameReading.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

// Who spoke each live segment, without waiting for the speaker labelling after the recording:
// the microphone against the system audio, and the call window's speaking tile. Pure functions.
namespace LiveSpeakers {

struct Who {
    enum class Case { me, other, unknown };
    Case kind = Case::unknown;
    std::optional<std::string> name; // `other` only: the name the call window showed

    static Who me() { return {Case::me, std::nullopt}; }
    static Who other(std::optional<std::string> name = std::nullopt) { return {Case::other, std::move(name)}; }
    static Who unknown() { return {Case::unknown, std::nullopt}; }

    bool operator==(const Who&) const = default;
};

// The name the call window marked as speaking around [start, end]: the most frequent sole
// speaker that reads as a name, when it has at least 2 readings and 60% of the named ones.
std::optional<std::string> screenName(const std::vector<FrameReading>& readings, double start, double end);

// The speaker of [start, end] from the levels (dB per 0.1 s bin; source 0 and 1), the readings
// and the user's names.
Who speaker(std::span<const float> microphone, std::span<const float> systemAudio,
            const std::vector<FrameReading>& readings, const std::vector<std::string>& user, double start, double end);

} // namespace LiveSpeakers

// One row of the live transcript: consecutive segments of one speaker.
struct LiveTurn {
    LiveSpeakers::Who who;
    double start = 0;
    double end = 0;
    std::string text;

    bool operator==(const LiveTurn&) const = default;
};

namespace LiveSpeakers {

// Merges segments into turns: same speaker, at most `maxGap` seconds apart, and below
// `maxCharacters` characters together. An unknown segment close to the previous turn joins it.
std::vector<LiveTurn> turns(const std::vector<RecordingTranscript::Segment>& segments, const std::vector<Who>& speakers,
                            std::size_t maxCharacters, double maxGap);

// The segments with speaker labels and a roster: `me` takes the user's own label, a named
// other their name, an unnamed other `othersLabel`, and an unknown one the label before it.
RecordingTranscript transcript(const std::vector<RecordingTranscript::Segment>& segments,
                               const std::vector<Who>& speakers, const std::optional<std::string>& ownLabel,
                               const std::string& othersLabel);

} // namespace LiveSpeakers

// The notes prompt with the instructions of a live-notes pass that has notes so far.
std::string liveNotesPrompt(std::string_view prompt);

} // namespace tovrin
