#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "OrvelCore/Platform/AudioBuffer.hpp"

namespace tovrin {

// The lock-guarded samples of one dictation capture (16 kHz mono) and what is known about
// the input that produced them. Safe from any thread.
class CaptureBuffer {
public:
    struct Stats {
        std::optional<double> firstSampleDelay; // seconds from the key's press to the first sample with sound
        std::int64_t buffers = 0;               // input buffers that arrived
        std::int64_t inputFrames = 0;           // frames of those buffers
        int inputSampleRate = 0;
        bool operator==(const Stats&) const = default;
    };

    // Empties the buffer for a capture whose key went down at `start` (monotonic uptime): the
    // delay to the first sound counts from there, the opening of the microphone included.
    void begin(std::chrono::nanoseconds start);

    // Counts an input buffer in the statistics (before conversion).
    void noteInput(const AudioBuffer& input);

    // Appends converted samples.
    void append(std::span<const float> samples);

    Stats stats() const;

    // The samples so far; leaves the buffer empty.
    std::vector<float> take();

private:
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    std::chrono::nanoseconds m_start{0};
    Stats m_stats;
};

} // namespace tovrin
