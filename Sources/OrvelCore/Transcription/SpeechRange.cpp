#include "OrvelCore/Transcription/SpeechRange.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovrin {

std::optional<SampleRange> speechRange(std::span<const float> samples) {
    constexpr std::size_t frame = 160;
    constexpr float floor = 0.003f;
    if (samples.size() < frame) return std::nullopt;
    const std::size_t frames = samples.size() / frame;
    std::vector<float> loudness(frames);
    float loudest = 0;
    for (std::size_t index = 0; index < frames; ++index) {
        double sum = 0;
        for (std::size_t offset = 0; offset < frame; ++offset) {
            const float sample = samples[index * frame + offset];
            sum += static_cast<double>(sample) * sample;
        }
        loudness[index] = static_cast<float>(std::sqrt(sum / frame));
        loudest = std::max(loudest, loudness[index]);
    }
    if (loudest < floor) return std::nullopt;
    const float threshold = std::max(0.05f * loudest, floor);
    std::size_t first = frames;
    std::size_t last = 0;
    for (std::size_t index = 0; index < frames; ++index) {
        if (loudness[index] < threshold) continue;
        first = std::min(first, index);
        last = index;
    }
    const std::size_t start = first * frame > 4000 ? first * frame - 4000 : 0;
    const std::size_t end = std::min(samples.size(), (last + 1) * frame + 5600);
    return SampleRange{start, end};
}

} // namespace tovrin
