#pragma once

#include <cstdint>
#include <optional>

namespace tovrin {

// What a recorder has delivered so far, at one moment. Ages are seconds of uptime and are
// absent before the first frame or buffer.
struct CaptureFlow {
    std::int64_t videoFrames = 0;
    std::optional<double> sinceFrame;
    std::optional<double> sinceAudio;
    bool operator==(const CaptureFlow&) const = default;
};

// Seconds since the last microphone buffer and since the last buffer that held a voice.
struct MicrophoneAges {
    std::optional<double> sinceBuffer;
    std::optional<double> sinceVoice;
    bool operator==(const MicrophoneAges&) const = default;
};

} // namespace tovrin
