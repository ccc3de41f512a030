#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/MenuBar/PillPalette.hpp"
#include "OrvelCore/Transcription/LiveSpeakers.hpp"

namespace tovrin {

// The rules of the live transcript's rows: who a turn is labelled and coloured as, what it
// reads as to assistive technologies, and the fills of the bubbles.
namespace LiveTranscriptRows {

// h = h × 31 + each Unicode scalar, in 16 bits: a name keeps its colour everywhere.
std::uint16_t speakerHash(std::string_view text);
// "You", "Others", the other speaker's own name; none for an unknown speaker.
std::optional<std::string> speakerLabel(const LiveSpeakers::Who& who);
PillPalette::Color speakerColor(const LiveSpeakers::Who& who, const PillPalette& palette);
// "You, 1:05: Hello", or "0:12, hello" without a label.
std::string turnAccessibilityLabel(const LiveTurn& turn);
// "You is speaking", "Ana is speaking", "Someone is speaking".
std::string typingAccessibilityLabel(const LiveSpeakers::Who& who);
PillPalette::Color turnFill(const LiveSpeakers::Who& who, const PillPalette& palette);
PillPalette::Color typingFill(const PillPalette& palette);

// The panel's texts, read from the string table.
std::string text(std::string_view key);

} // namespace LiveTranscriptRows

// Whether the transcript list keeps its end in view. Only the user's own scrolling turns
// following off; coming back within 24 points of the end, or the jump control, turns it on.
struct TranscriptFollow {
    enum class Phase { idle, tracking, interacting, decelerating, animating };

    bool following = true;
    bool atBottom = true;
    bool userScrolling = false;

    // Within 24 points of the end (or the content is shorter than the view).
    static bool reachesEnd(double offset, double visibleHeight, double contentHeight) {
        return offset + visibleHeight >= contentHeight - 24;
    }
    // Each returns true when following has just been turned on: the list scrolls to its end.
    bool geometryChanged(bool reachesEnd);
    bool phaseChanged(Phase phase);
    bool jump();

    bool operator==(const TranscriptFollow&) const = default;
};

} // namespace tovrin
