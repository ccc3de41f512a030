#include "OrvelCore/Transcription/AudioTimeline.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

constexpr std::int64_t continuity = 320;         // 20 ms
constexpr std::int64_t binSize = 1600;           // 0.1 s
constexpr std::int64_t farAhead = 600LL * 16000; // ten minutes beyond anything known
const AudioFormat lineFormat{AudioTimeline::sampleRate, 1};

std::int64_t position(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * AudioTimeline::sampleRate));
}

} // namespace

AudioTimeline::AudioTimeline(std::shared_ptr<AudioResamplerFactory> resamplers)
    : m_resamplers(std::move(resamplers)) {}

void AudioTimeline::add(std::span<const float> samples, double time, int source) {
    if (samples.empty()) return;
    std::lock_guard lock(m_lock);
    const std::int64_t end = m_base + static_cast<std::int64_t>(m_samples.size());
    std::int64_t known = end;
    for (const auto& [other, cursor] : m_cursors)
        known = std::max(known, cursor);
    if (!std::isfinite(time) || time < 0 || position(time) > known + farAhead) {
        // A time the capture side cannot mean: taking it would grow the line without bound.
        if (!m_loggedIgnoredTime) {
            m_loggedIgnoredTime = true;
            Log::warning("live audio: ignored a buffer at " + std::to_string(time) + " s of source " +
                         std::to_string(source) + ", which lies outside the recording's time");
        }
        return;
    }
    const std::int64_t requested = position(time);
    std::int64_t start = requested;
    if (const auto cursor = m_cursors.find(source);
        cursor != m_cursors.end() && std::llabs(requested - cursor->second) <= continuity) {
        start = cursor->second;
    }
    const auto count = static_cast<std::int64_t>(samples.size());
    m_cursors[source] = start + count;

    auto& energy = m_energy[source];
    auto& counted = m_counted[source];
    const auto lastBin = static_cast<std::size_t>((start + count - 1) / binSize);
    if (energy.size() <= lastBin) {
        energy.resize(lastBin + 1, 0.0f);
        counted.resize(lastBin + 1, 0);
    }
    for (std::int64_t offset = 0; offset < count; ++offset) {
        const std::int64_t index = start + offset;
        if (index < 0) continue;
        const float sample = samples[static_cast<std::size_t>(offset)];
        const auto bin = static_cast<std::size_t>(index / binSize);
        energy[bin] += sample * sample;
        ++counted[bin];
    }

    if (start + count > end) m_samples.resize(static_cast<std::size_t>(start + count - m_base), 0.0f);
    for (std::int64_t offset = 0; offset < count; ++offset) {
        const std::int64_t index = start + offset;
        if (index < m_base) continue;
        m_samples[static_cast<std::size_t>(index - m_base)] += samples[static_cast<std::size_t>(offset)];
    }
}

std::shared_ptr<AudioTimeline::Converter> AudioTimeline::converterFor(AudioFormat format, int source) {
    std::lock_guard lock(m_lock);
    auto& converter = m_converters[source];
    if (converter && converter->format == format) return converter;
    converter.reset();
    if (!m_resamplers) return nullptr;
    try {
        auto made = std::make_shared<Converter>();
        made->format = format;
        made->resampler = m_resamplers->make(format, lineFormat);
        if (!made->resampler) return nullptr;
        converter = made;
    } catch (const std::exception&) {
        return nullptr;
    }
    return converter;
}

void AudioTimeline::add(const AudioBuffer& buffer, double time, int source) {
    if (buffer.frameCount() == 0 || buffer.format.sampleRate <= 0 || buffer.format.channels <= 0) return;
    if (buffer.format == lineFormat) {
        add(buffer.samples, time, source);
        return;
    }
    const auto converter = converterFor(buffer.format, source);
    if (!converter) return;
    std::vector<float> converted;
    try {
        std::lock_guard lock(converter->mutex);
        converter->resampler->convert(buffer.samples, [&](std::span<const float> output) {
            converted.insert(converted.end(), output.begin(), output.end());
        });
    } catch (const std::exception&) {
        return;
    }
    add(converted, time, source);
}

std::vector<float> AudioTimeline::read(double from, double to) const {
    if (!std::isfinite(from) || !std::isfinite(to)) return {};
    std::lock_guard lock(m_lock);
    const std::int64_t start = position(from);
    const std::int64_t end = position(to);
    if (start >= end) return {};
    std::vector<float> result(static_cast<std::size_t>(end - start), 0.0f);
    const std::int64_t heldEnd = m_base + static_cast<std::int64_t>(m_samples.size());
    for (std::int64_t index = std::max(start, m_base); index < std::min(end, heldEnd); ++index)
        result[static_cast<std::size_t>(index - start)] = m_samples[static_cast<std::size_t>(index - m_base)];
    return result;
}

void AudioTimeline::drop(double before) {
    if (!std::isfinite(before)) return;
    std::lock_guard lock(m_lock);
    const std::int64_t heldEnd = m_base + static_cast<std::int64_t>(m_samples.size());
    const std::int64_t cut = std::min(static_cast<std::int64_t>(before * sampleRate), heldEnd);
    if (cut <= m_base) return;
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(cut - m_base));
    m_base = cut;
}

double AudioTimeline::duration() const {
    std::lock_guard lock(m_lock);
    return static_cast<double>(m_base + static_cast<std::int64_t>(m_samples.size())) / sampleRate;
}

std::vector<float> AudioTimeline::levels(int source) const {
    std::lock_guard lock(m_lock);
    const auto energy = m_energy.find(source);
    const auto counted = m_counted.find(source);
    if (energy == m_energy.end() || counted == m_counted.end()) return {};
    const std::size_t bins = std::min(energy->second.size(), counted->second.size());
    std::vector<float> result(bins);
    for (std::size_t bin = 0; bin < bins; ++bin) {
        const std::int32_t count = counted->second[bin];
        if (count == 0) {
            result[bin] = -120.0f;
            continue;
        }
        const float loudness = std::sqrt(energy->second[bin] / static_cast<float>(count));
        result[bin] = 20.0f * std::log10(std::max(loudness, 0.000001f));
    }
    return result;
}

bool AudioTimeline::hasVoice(std::span<const float> samples, float threshold) {
    for (std::size_t start = 0; start < samples.size(); start += binSize) {
        const std::size_t length = std::min<std::size_t>(binSize, samples.size() - start);
        float sum = 0;
        for (std::size_t index = start; index < start + length; ++index)
            sum += samples[index] * samples[index];
        if (std::sqrt(sum / static_cast<float>(length)) >= threshold) return true;
    }
    return false;
}

} // namespace tovrin
