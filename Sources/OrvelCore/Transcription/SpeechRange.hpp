#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace tovrin {

struct SampleRange {
    std::size_t start = 0;
    std::size_t end = 0; // excluded

    bool operator==(const SampleRange&) const = default;
};

// The range of mono 16 kHz samples that holds speech: 10 ms frames at or above 5% of the
// loudest frame's loudness (at least 0.003), widened by 0.25 s before and 0.35 s after and
// clamped to the audio. None for fewer than 160 samples or when the loudest frame is below 0.003.
std::optional<SampleRange> speechRange(std::span<const float> samples);

} // namespace tovrin
