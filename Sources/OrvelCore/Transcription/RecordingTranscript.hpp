#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/TranscriptSegment.hpp"
#include "OrvelCore/Transcription/SpeakerRoster.hpp"

namespace tovrin {

// The transcript of a recording: the spoken language, the timed segments in the order the
// transcription produced them, and, once speakers are labelled, the roster. Its durable form
// is transcript.md (`markdown`), which the transcript reader, the speaker marker reader and
// the speaker renaming rely on line by line.
struct RecordingTranscript {
    using Segment = TranscriptSegment;

    std::optional<std::string> language;
    std::vector<Segment> segments;
    std::optional<SpeakerRoster> roster;

    // The text of transcript.md: "# " and the title (its lines joined into one), the marker
    // line when there is a roster, then one "**[m:ss]** " paragraph per run of segments, or
    // "_No speech was detected._" without segments. Every line break is a line feed.
    std::string markdown(std::string_view title) const;

    // The segments' texts joined with single spaces.
    std::string plainText() const;

    bool operator==(const RecordingTranscript&) const = default;
};

} // namespace tovrin
