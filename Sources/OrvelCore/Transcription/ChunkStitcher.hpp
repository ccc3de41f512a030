#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

// The choice of live windows and the committed live transcript. Windows of at most `maxWindow`
// overlap by `overlap`; only segments that end `holdback` before a window's end are committed
// (unless the window is the last), the committed end moves over silence, and words a window
// repeats from the committed text are dropped. A plain value: its owner guards it.
struct ChunkStitcher {
    struct Window {
        double lower = 0;
        double upper = 0;
        bool operator==(const Window&) const = default;
    };
    using Segments = std::vector<RecordingTranscript::Segment>;
    // Whether the audio between two recording times holds voice.
    using VoiceTest = std::function<bool(double from, double to)>;

    double overlap = 1.0;
    double holdback = 2.0;
    double maxWindow = 30.0;
    double step = 25.0;
    Segments segments;
    double committedEnd = 0;
    double retryAfter = 4.0;
    std::optional<double> lastWindowEnd;

    ChunkStitcher() = default;
    ChunkStitcher(double overlap, double holdback, double maxWindow, double step);

    // The next window to decode with `available` seconds of audio, or none yet.
    std::optional<Window> nextWindow(double available, bool final) const;

    // Commits a decoded window's segments; returns those newly committed.
    Segments add(
        const Segments& windowSegments, Window window, bool final,
        const VoiceTest& hasVoice = [](double, double) { return true; });

    // The text without the words that repeat the end of the preceding text.
    static std::string dropRepeated(std::string_view text, std::string_view preceding);

    // Commits segments that arrive final (from the speech engine).
    void append(const Segments& finalSegments);

    bool operator==(const ChunkStitcher&) const = default;
};

} // namespace tovrin
