#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "OrvelCore/Platform/AudioBuffer.hpp"
#include "OrvelCore/Platform/AudioResampler.hpp"

namespace tovrin {

// The audio of the recording in progress on one 16 kHz mono line: every source's buffers are
// converted, placed by their time and summed, with a loudness record per source in bins of
// 0.1 s from the start of the recording. Readers take samples by time range and free what they
// have consumed. Sources: 0 the microphone, 1 the system audio.
//
// Every member is safe from any thread; the conversion of a buffer runs outside the lock.
class AudioTimeline {
public:
    static constexpr int sampleRate = 16000;

    // Buffers in any other format than 16 kHz mono are converted by `resamplers`; without
    // one they are ignored.
    explicit AudioTimeline(std::shared_ptr<AudioResamplerFactory> resamplers = nullptr);

    // 16 kHz mono samples at `time` seconds. A buffer within 20 ms of where the source's last
    // one ended continues it exactly. Times that are negative, not finite, or far beyond the
    // recording's time are ignored (logged once).
    void add(std::span<const float> samples, double time, int source = 0);
    // A captured buffer, converted to 16 kHz mono first.
    void add(const AudioBuffer& buffer, double time, int source);

    // The mixed samples from `from` to `to` seconds, zero where nothing is held.
    std::vector<float> read(double from, double to) const;
    // Frees the held samples before `time` seconds.
    void drop(double before);
    // The end of the held audio, in seconds.
    double duration() const;
    // Loudness in dB of each 0.1 s bin of a source from time 0; -120 for a bin without audio.
    std::vector<float> levels(int source) const;

    // Whether any 0.1 s chunk's loudness reaches the threshold.
    static bool hasVoice(std::span<const float> samples, float threshold = 0.004f);

private:
    struct Converter {
        std::mutex mutex;
        AudioFormat format;
        std::unique_ptr<AudioResampler> resampler;
    };

    std::shared_ptr<Converter> converterFor(AudioFormat format, int source);

    mutable std::mutex m_lock;
    std::vector<float> m_samples;
    std::int64_t m_base = 0;
    std::map<int, std::int64_t> m_cursors;
    std::map<int, std::shared_ptr<Converter>> m_converters;
    std::map<int, std::vector<float>> m_energy;
    std::map<int, std::vector<std::int32_t>> m_counted;
    bool m_loggedIgnoredTime = false;
    std::shared_ptr<AudioResamplerFactory> m_resamplers;
};

} // namespace tovrin
