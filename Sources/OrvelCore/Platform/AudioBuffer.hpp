#pragma once

#include <chrono>
#include <cstddef>
#include <span>

namespace tovrin {

// The shape of linear PCM audio: 32-bit float samples, interleaved when there is more than
// one channel.
struct AudioFormat {
    int sampleRate = 48000;
    int channels = 1;

    bool operator==(const AudioFormat&) const = default;
};

// One run of captured audio, as a capture thread hands it on. The samples are a view into
// the capturer's memory: valid only during the call that receives the buffer, so a receiver
// that keeps audio copies it.
struct AudioBuffer {
    std::span<const float> samples; // interleaved, `format.channels` per frame
    AudioFormat format;
    std::chrono::nanoseconds uptime{0}; // when the first frame was captured, on the monotonic clock

    std::size_t frameCount() const {
        return format.channels > 0 ? samples.size() / static_cast<std::size_t>(format.channels) : 0;
    }
    std::chrono::nanoseconds duration() const {
        if (format.sampleRate <= 0) return std::chrono::nanoseconds(0);
        return std::chrono::nanoseconds(static_cast<long long>(frameCount()) * 1'000'000'000LL / format.sampleRate);
    }
};

} // namespace tovrin
