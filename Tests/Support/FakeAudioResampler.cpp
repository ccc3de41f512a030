#include "Support/FakeAudioResampler.hpp"

#include <stdexcept>
#include <vector>

namespace tovrin {
namespace {

class FakeAudioResampler final : public AudioResampler {
public:
    FakeAudioResampler(AudioFormat from, AudioFormat to)
        : m_from(from)
        , m_to(to) {}

    void convert(std::span<const float> interleaved, const Output& output) override {
        const std::size_t frames = interleaved.size() / static_cast<std::size_t>(m_from.channels);
        std::vector<float> mono(frames);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            float sum = 0;
            for (int channel = 0; channel < m_from.channels; ++channel)
                sum +=
                    interleaved[frame * static_cast<std::size_t>(m_from.channels) + static_cast<std::size_t>(channel)];
            mono[frame] = sum / static_cast<float>(m_from.channels);
        }
        const std::size_t outputFrames =
            frames * static_cast<std::size_t>(m_to.sampleRate) / static_cast<std::size_t>(m_from.sampleRate);
        std::vector<float> converted(outputFrames);
        for (std::size_t index = 0; index < outputFrames; ++index)
            converted[index] =
                mono[index * static_cast<std::size_t>(m_from.sampleRate) / static_cast<std::size_t>(m_to.sampleRate)];
        output(converted);
    }
    void drain(const Output&) override {}

private:
    AudioFormat m_from;
    AudioFormat m_to;
};

} // namespace

std::unique_ptr<AudioResampler> FakeAudioResamplerFactory::make(AudioFormat from, AudioFormat to) {
    if (from.channels <= 0 || to.channels != 1) throw std::runtime_error("unsupported format");
    ++made;
    return std::make_unique<FakeAudioResampler>(from, to);
}

} // namespace tovrin
