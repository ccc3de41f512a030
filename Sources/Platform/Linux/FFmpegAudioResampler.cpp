#include "Platform/Linux/FFmpegAudioResampler.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <stdexcept>
#include <string>
#include <vector>

namespace tovrin {

namespace {

struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class SwrResampler final : public AudioResampler {
public:
    SwrResampler(AudioFormat from, AudioFormat to)
        : m_from(from)
        , m_to(to) {
        if (from.sampleRate <= 0 || from.channels <= 0 || to.sampleRate <= 0 || to.channels <= 0) {
            throw std::runtime_error("cannot convert audio without a rate and channels");
        }
        AVChannelLayout input;
        AVChannelLayout output;
        av_channel_layout_default(&input, from.channels);
        av_channel_layout_default(&output, to.channels);
        SwrContext* context = nullptr;
        int status = swr_alloc_set_opts2(&context, &output, AV_SAMPLE_FMT_FLT, to.sampleRate, &input, AV_SAMPLE_FMT_FLT,
                                         from.sampleRate, 0, nullptr);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
        m_context.reset(context);
        if (status < 0 || !m_context) throw std::runtime_error("cannot make an audio converter: " + errorText(status));
        status = swr_init(m_context.get());
        if (status < 0) throw std::runtime_error("cannot start an audio converter: " + errorText(status));
    }

    void convert(std::span<const float> interleaved, const Output& output) override {
        const int frames = static_cast<int>(interleaved.size() / static_cast<std::size_t>(m_from.channels));
        if (frames <= 0) return;
        const int capacity = swr_get_out_samples(m_context.get(), frames);
        if (capacity <= 0) return;
        m_output.resize(static_cast<std::size_t>(capacity) * m_to.channels);
        const auto* input = reinterpret_cast<const std::uint8_t*>(interleaved.data());
        auto* out = reinterpret_cast<std::uint8_t*>(m_output.data());
        const int converted = swr_convert(m_context.get(), &out, capacity, &input, frames);
        if (converted > 0) output({m_output.data(), static_cast<std::size_t>(converted) * m_to.channels});
    }

    void drain(const Output& output) override {
        for (;;) {
            const int capacity = std::max(swr_get_out_samples(m_context.get(), 0), 256);
            m_output.resize(static_cast<std::size_t>(capacity) * m_to.channels);
            auto* out = reinterpret_cast<std::uint8_t*>(m_output.data());
            const int converted = swr_convert(m_context.get(), &out, capacity, nullptr, 0);
            if (converted <= 0) break;
            output({m_output.data(), static_cast<std::size_t>(converted) * m_to.channels});
        }
        swr_init(m_context.get());
    }

private:
    AudioFormat m_from;
    AudioFormat m_to;
    SwrPtr m_context;
    std::vector<float> m_output;
};

} // namespace

std::unique_ptr<AudioResampler> FFmpegAudioResamplerFactory::make(AudioFormat from, AudioFormat to) {
    return std::make_unique<SwrResampler>(from, to);
}

} // namespace tovrin
