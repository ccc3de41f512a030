#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

// When a live-notes pass is due: enough new transcript, enough time since the last pass, and
// enough speech in the new lines. Times in seconds.
struct LiveNotesSchedule {
    double interval = 300;         // least new transcript, and least uptime between pass starts
    double startAfter = 180;       // no pass before the recording is this old
    double minimumSpeech = 20;     // least speech in the new lines
    double notedUpTo = 0;          // end of the transcript that the notes so far cover
    std::optional<double> lastRun; // uptime when the last pass started
    bool running = false;
    int runs = 0;

    LiveNotesSchedule() = default;
    LiveNotesSchedule(double interval_, double startAfter_, double minimumSpeech_)
        : interval(interval_)
        , startAfter(startAfter_)
        , minimumSpeech(minimumSpeech_) {}

    // Seconds of speech in the segments that start in [notedUpTo - 0.01, upTo).
    double speechSince(const std::vector<RecordingTranscript::Segment>& segments, double upTo) const;

    bool operator==(const LiveNotesSchedule&) const = default;
};

} // namespace tovrin
