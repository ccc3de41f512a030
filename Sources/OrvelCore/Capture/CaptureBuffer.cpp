#include "OrvelCore/Capture/CaptureBuffer.hpp"

#include <utility>

#include "OrvelCore/Capture/AudioLevel.hpp"

namespace tovrin {

void CaptureBuffer::begin(std::chrono::nanoseconds start) {
    std::lock_guard lock(m_mutex);
    m_samples.clear();
    m_start = start;
    m_stats = Stats();
}

void CaptureBuffer::noteInput(const AudioBuffer& input) {
    std::lock_guard lock(m_mutex);
    ++m_stats.buffers;
    m_stats.inputFrames += static_cast<std::int64_t>(input.frameCount());
    m_stats.inputSampleRate = input.format.sampleRate;
    if (m_stats.firstSampleDelay || input.format.channels <= 0 || input.format.sampleRate <= 0) return;
    const long first = AudioLevel::firstSound(input.samples);
    if (first < 0) return;
    const double offset = static_cast<double>(first / input.format.channels) / input.format.sampleRate;
    const double delay = std::chrono::duration<double>(input.uptime - m_start).count() + offset;
    m_stats.firstSampleDelay = delay > 0 ? delay : 0.0;
}

void CaptureBuffer::append(std::span<const float> samples) {
    std::lock_guard lock(m_mutex);
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
}

CaptureBuffer::Stats CaptureBuffer::stats() const {
    std::lock_guard lock(m_mutex);
    return m_stats;
}

std::vector<float> CaptureBuffer::take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_samples, {});
}

} // namespace tovrin
