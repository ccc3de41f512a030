#pragma once

#include "OrvelCore/Platform/AudioResampler.hpp"

namespace tovrin {

// Converters made with libswresample (float samples, interleaved in and out).
class FFmpegAudioResamplerFactory final : public AudioResamplerFactory {
public:
    std::unique_ptr<AudioResampler> make(AudioFormat from, AudioFormat to) override;
};

} // namespace tovrin
