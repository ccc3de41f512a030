#include "Whisper/VoiceActivity.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin::whisper {

namespace {

constexpr std::size_t frameLength = 160; // 10 ms

std::vector<float> frameLoudness(std::span<const float> samples) {
    FrameLoudness loudness;
    loudness.add(samples);
    return loudness.frames();
}

std::vector<bool> voicedOf(std::span<const float> loudness) {
    if (loudness.empty()) return {};
    std::vector<float> sorted(loudness.begin(), loudness.end());
    const std::size_t rank = std::min(sorted.size() - 1, sorted.size() * 99 / 100);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank), sorted.end());
    const float threshold = std::max(0.003f, 0.05f * sorted[rank]);
    std::vector<bool> voiced(loudness.size());
    for (std::size_t i = 0; i < loudness.size(); ++i)
        voiced[i] = loudness[i] >= threshold;
    return voiced;
}

} // namespace

void FrameLoudness::add(std::span<const float> samples) {
    m_samples += samples.size();
    for (const float sample : samples) {
        m_sum += static_cast<double>(sample) * sample;
        if (++m_inFrame == frameLength) {
            m_frames.push_back(static_cast<float>(std::sqrt(m_sum / static_cast<double>(frameLength))));
            m_sum = 0.0;
            m_inFrame = 0;
        }
    }
}

std::vector<float> FrameLoudness::frames() const {
    std::vector<float> frames = m_frames;
    if (m_inFrame > 0) frames.push_back(static_cast<float>(std::sqrt(m_sum / static_cast<double>(m_inFrame))));
    return frames;
}

std::vector<bool> voicedFrames(std::span<const float> samples) {
    return voicedOf(frameLoudness(samples));
}

std::vector<AudioChunk> voiceActivityChunks(std::span<const float> samples, std::size_t longest) {
    FrameLoudness loudness;
    loudness.add(samples);
    return voiceActivityChunks(loudness, longest);
}

std::vector<AudioChunk> voiceActivityChunks(const FrameLoudness& frames, std::size_t longest) {
    const std::size_t sampleCount = frames.sampleCount();
    const std::vector<float> loudness = frames.frames();
    std::vector<AudioChunk> chunks;
    if (sampleCount == 0) return chunks;
    const std::size_t longestFrames = std::max<std::size_t>(2, longest / frameLength);
    const std::vector<bool> voiced = voicedOf(loudness);
    std::size_t start = 0; // in frames
    while (sampleCount - start * frameLength > longest) {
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
    chunks.push_back({start * frameLength, sampleCount});
    return chunks;
}

} // namespace tovrin::whisper
