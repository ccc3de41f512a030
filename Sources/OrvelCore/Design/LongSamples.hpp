#pragma once

#include <unicode/uversion.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Evidence/EvidenceItem.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace tovrin {

// The two long recordings the recording view and side column pictures open: a screen
// recording whose notes run well past the window, and a call recorded as audio.
struct LongSamples {
    std::string screenID;
    std::string audioID;
};

namespace LongSampleData {

// The notes of the audio sample: a call about renewing a design contract, written with the
// meeting template (Summary; Notes with Scope and Timing; four timed Tasks; Decisions; Open
// questions).
std::string audioNotes();
std::string audioTranscript();
std::string screenNotes();
std::string screenTranscript();

inline constexpr std::string_view audioTitle = "Renewal call with Hollis Studio";
inline constexpr std::string_view screenTitle = "Billing settings walkthrough";
// The audio file the sample carries is this long too, so that its waveform fills the card.
inline constexpr double audioDuration = 592;
inline constexpr double screenDuration = 1935;

} // namespace LongSampleData

// The media the long samples carry; either may be missing, and the sample is then written
// without its file.
struct LongSampleMedia {
    // The video of a length in seconds, or none: the screen sample copies the one of its own
    // length, so that its player, scrubber and moments reach as far as its record says.
    std::function<std::optional<std::filesystem::path>(double seconds)> video;
    std::optional<std::filesystem::path> audio; // copied into the audio sample and its relatives
};

// Writes the two long samples into `library`, started a day before `now` in `zone`; none
// when either record could not be made or saved.
std::optional<LongSamples> writeLongSamples(const RecordingLibrary& library, const LongSampleMedia& media, Date now,
                                            const icu::TimeZone& zone);

// Writes the earlier calls of the same series as the audio sample, which the recording view
// lists beside it. Samples that cannot be written are left out.
void writeRelatedSamples(const RecordingLibrary& library, const LongSampleMedia& media, Date now,
                         const icu::TimeZone& zone);

// The item the evidence card of the audio sample shows: the first task of `notes` matched
// among the recording's timed items by its text and time; none when the notes hold no task
// or no item matches it.
std::optional<EvidenceItem> evidenceCardItem(std::string_view notes, const std::vector<EvidenceItem>& items);

} // namespace tovrin
