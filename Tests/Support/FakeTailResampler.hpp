#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "OrvelCore/Platform/AudioResampler.hpp"

namespace tovrin {

// A converter for tests: averages the channels, keeps every n-th frame for a whole-number
// ratio of rates, and holds the last converted sample back until `drain`, like a real
// converter's tail.
class FakeTailResampler final : public AudioResampler {
public:
    FakeTailResampler(AudioFormat from, AudioFormat to)
        : m_from(from)
        , m_to(to) {
        if (to.channels != 1 || from.sampleRate % to.sampleRate != 0)
            throw std::runtime_error("unsupported conversion");
    }

    void convert(std::span<const float> interleaved, const Output& output) override {
        std::vector<float> out;
        if (m_held) out.push_back(*m_held);
        m_held.reset();
        const std::size_t channels = static_cast<std::size_t>(m_from.channels);
        const int step = m_from.sampleRate / m_to.sampleRate;
        for (std::size_t frame = 0; frame * channels < interleaved.size(); ++frame, ++m_phase) {
            if (m_phase % step != 0) continue;
            float sum = 0;
            for (std::size_t channel = 0; channel < channels; ++channel)
                sum += interleaved[frame * channels + channel];
            out.push_back(sum / static_cast<float>(channels));
        }
        if (!out.empty()) {
            m_held = out.back();
            out.pop_back();
        }
        if (!out.empty()) output(out);
    }

    void drain(const Output& output) override {
        if (!m_held) return;
        const float tail[1] = {*m_held};
        m_held.reset();
        output(tail);
    }

private:
    AudioFormat m_from;
    AudioFormat m_to;
    std::size_t m_phase = 0;
    std::optional<float> m_held;
};

class FakeTailResamplerFactory final : public AudioResamplerFactory {
public:
    std::unique_ptr<AudioResampler> make(AudioFormat from, AudioFormat to) override {
        return std::make_unique<FakeTailResampler>(from, to);
    }
};

} // namespace tovrin
