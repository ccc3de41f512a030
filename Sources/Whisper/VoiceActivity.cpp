#include "Whisper/VoiceActivity.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin::whisper {

namespace {

constexpr std::size_t frameLength = 160; // 10 ms

std::vector<float> frameLoudness(std::span<const float> samples) {
    std::vector<float> loudness((samples.size() + frameLength - 1) / frameLength);
    for (std::size_t frame = 0; frame < loudness.size(); ++frame) {
        const std::size_t begin = frame * frameLength;
        const std::size_t end = std::min(samples.size(), begin + frameLength);
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        loudness[frame] = static_cast<float>(std::sqrt(sum / static_cast<double>(end - begin)));
    }
    return loudness;
}

} // namespace

std::vector<bool> voicedFrames(std::span<const float> samples) {
    const std::vector<float> loudness = frameLoudness(samples);
    if (loudness.empty()) return {};
    std::vector<float> sorted = loudness;
    const std::size_t rank = std::min(sorted.size() - 1, sorted.size() * 99 / 100);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank), sorted.end());
    const float threshold = std::max(0.003f, 0.05f * sorted[rank]);
    std::vector<bool> voiced(loudness.size());
    for (std::size_t i = 0; i < loudness.size(); ++i)
        voiced[i] = loudness[i] >= threshold;
    return voiced;
}

std::vector<AudioChunk> voiceActivityChunks(std::span<const float> samples, std::size_t longest) {
    std::vector<AudioChunk> chunks;
    if (samples.empty()) return chunks;
    const std::size_t longestFrames = std::max<std::size_t>(2, longest / frameLength);
    const std::vector<float> loudness = frameLoudness(samples);
    const std::vector<bool> voiced = voicedFrames(samples);
    std::size_t start = 0; // in frames
    while (samples.size() - start * frameLength > longest) {
        // Candidate cut frames: the second half of the longest chunk that could start here.
        const std::size_t from = start + longestFrames / 2;
        const std::size_t to = start + longestFrames; // exclusive; the cut frame begins the next chunk
        std::size_t bestStart = 0, bestLength = 0;
        for (std::size_t frame = from; frame < to;) {
            if (voiced[frame]) {
                ++frame;
                continue;
            }
            std::size_t end = frame;
            while (end < to && !voiced[end])
                ++end;
            if (end - frame >= bestLength) {
                bestStart = frame;
                bestLength = end - frame;
            }
            frame = end;
        }
        std::size_t cut;
        if (bestLength > 0) {
            cut = bestStart + bestLength / 2;
        } else {
            cut = from;
            for (std::size_t frame = from; frame < to; ++frame) {
                if (loudness[frame] <= loudness[cut]) cut = frame;
            }
        }
        cut = std::clamp(cut, start + 1, to);
        chunks.push_back({start * frameLength, cut * frameLength});
        start = cut;
    }
    chunks.push_back({start * frameLength, samples.size()});
    return chunks;
}

} // namespace tovrin::whisper
