#pragma once

#include <string_view>

#include "OrvelCore/Capture/CaptureFlow.hpp"

namespace tovrin {

// The watchdog of a running recording: whether what it expects (video, audio) arrives, never
// started, or stopped arriving.
namespace CaptureWatchdog {

enum class Missing { video, audio, both };

struct Expect {
    bool video = false;
    bool audio = false;
    bool operator==(const Expect&) const = default;
};

struct Verdict {
    enum class Kind { notStarted, stalled, waiting, ok };
    Kind kind = Kind::waiting;
    Missing missing = Missing::both; // meaningful for `notStarted` and `stalled` only

    static Verdict notStarted(Missing missing) { return {Kind::notStarted, missing}; }
    static Verdict stalled(Missing missing) { return {Kind::stalled, missing}; }
    static Verdict waiting() { return {Kind::waiting, Missing::both}; }
    static Verdict ok() { return {Kind::ok, Missing::both}; }

    bool operator==(const Verdict& other) const {
        if (kind != other.kind) return false;
        return (kind != Kind::notStarted && kind != Kind::stalled) || missing == other.missing;
    }
};

constexpr double gracePeriod = 4.0;    // seconds from the start in which nothing needs to have arrived
constexpr double videoStallAge = 10.0; // a last frame older than this is a stall
constexpr double audioStallAge = 5.0;  // a last audio buffer older than this is a stall

// The verdict for what is expected, what has arrived and the seconds since the start.
Verdict assess(Expect expect, const CaptureFlow& flow, double elapsed);

// "video", "audio" or "video or audio", the words of log lines and messages.
std::string_view text(Missing missing);

} // namespace CaptureWatchdog
} // namespace tovrin
