#pragma once

// Whisper's front end: 16 kHz samples to a log-mel spectrogram, computed as the reference
// implementation does: a 400-sample periodic Hann window every 160 samples over the signal with
// 200 samples of reflection at each end, the power of each frame's spectrum (the last frame is
// dropped), the model's own filter bank, log10 clamped below at 1e-10, raised to at least the
// largest value minus 8, and finally (x + 4) / 4.

#include "Whisper/ThreadPool.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace tovrin::whisper {

constexpr int sampleRate = 16000;
constexpr int fftSize = 400;
constexpr int hopLength = 160;
constexpr int frequencyBins = fftSize / 2 + 1;          // 201, the width of the file's filter bank
constexpr int windowSamples = 480000;                   // one 30-second window
constexpr int windowFrames = windowSamples / hopLength; // 3000

// A spectrogram of `bins` rows of `frames` values each (bin-major, like the model's input).
struct LogMel {
    int bins = 0;
    int frames = 0;
    std::vector<float> values;

    float at(int bin, int frame) const { return values[static_cast<std::size_t>(bin) * frames + frame]; }
};

// The samples cut or padded with zeros at the end to `length`.
std::vector<float> padOrTrim(std::span<const float> samples, std::size_t length = windowSamples);

// The log-mel spectrogram of the samples: samples.size() / 160 frames. `filters` holds `bins`
// rows of 201 weights. Audio of up to 200 samples is padded with zeros to 201 first, since
// reflection needs more samples than it reflects.
LogMel logMelSpectrogram(std::span<const float> samples, std::span<const float> filters, int bins,
                         ThreadPool* pool = nullptr);

// The spectrogram of the samples followed by `silence` zero samples, made a window at a time:
// each window holds the same values as that stretch of the whole spectrogram, whose largest
// value (the floor's reference) a first pass finds without keeping the frames. Neither the
// padded samples nor the whole spectrogram are ever held. The samples, the filters and the pool
// must outlive it.
class LogMelWindows {
public:
    LogMelWindows(std::span<const float> samples, std::size_t silence, std::span<const float> filters, int bins,
                  ThreadPool* pool = nullptr);

    // Frames of the whole spectrogram.
    int frames() const { return m_frames; }
    // Frames [firstFrame, firstFrame + frameCount), cut at the spectrogram's end.
    LogMel window(int firstFrame, int frameCount) const;

private:
    std::span<const float> m_samples;
    std::size_t m_silence;
    std::span<const float> m_filters;
    int m_bins;
    ThreadPool* m_pool;
    int m_frames;
    float m_largest = 0.0f;
};

} // namespace tovrin::whisper
