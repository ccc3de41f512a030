#include "OrvelCore/Transcription/ChannelVote.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tovrin::ChannelVote {
namespace {

constexpr double window = 0.1;     // seconds per level
constexpr float silence = -50;     // dB at or below which a window is silent
constexpr float floorLevel = -120; // the level of an absent or silent window
constexpr double smallestRMS = 0.000001;

float decibels(double sum, std::size_t count) {
    const double rms = std::max(std::sqrt(sum / static_cast<double>(count)), smallestRMS);
    return static_cast<float>(20 * std::log10(rms));
}

} // namespace

LevelMeter::LevelMeter(int sampleRate)
    : m_length(std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(sampleRate) * window))) {}

void LevelMeter::add(std::span<const float> samples) {
    for (const float sample : samples) {
        m_sum += static_cast<double>(sample) * static_cast<double>(sample);
        if (++m_count == m_length) {
            m_levels.push_back(decibels(m_sum, m_count));
            m_sum = 0;
            m_count = 0;
        }
    }
}

std::vector<float> LevelMeter::take() {
    if (m_count > 0) m_levels.push_back(decibels(m_sum, m_count));
    m_sum = 0;
    m_count = 0;
    return std::exchange(m_levels, {});
}

std::vector<float> levels(std::span<const float> samples, int sampleRate) {
    LevelMeter meter(sampleRate);
    meter.add(samples);
    return meter.take();
}

std::optional<Side> vote(std::span<const float> microphone, std::span<const float> systemAudio, double start,
                         double end) {
    const long first = std::max(0L, static_cast<long>(start / window));
    const long last = std::max(first + 1, static_cast<long>(std::ceil(end / window)));
    int me = 0;
    int others = 0;
    for (long index = first; index < last; ++index) {
        const auto at = static_cast<std::size_t>(index);
        const bool hasMicrophone = at < microphone.size();
        const bool hasSystemAudio = at < systemAudio.size();
        if (!hasMicrophone && !hasSystemAudio) continue;
        if (!hasSystemAudio) {
            if (microphone[at] > silence) ++me;
            continue;
        }
        const float m = hasMicrophone ? microphone[at] : floorLevel;
        const float s = systemAudio[at];
        if (std::max(m, s) <= silence) continue;
        if (s > silence && m <= s) {
            ++others;
        } else {
            ++me;
        }
    }
    if (me == 0 && others == 0) return std::nullopt;
    return others > me ? Side::others : Side::me;
}

} // namespace tovrin::ChannelVote
