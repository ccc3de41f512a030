#pragma once

#include <memory>

#include "OrvelCore/Platform/AudioResampler.hpp"

namespace tovrin {

// Converters that mix channels down by averaging and resample by picking the nearest earlier
// frame: exact enough to see where audio lands, with no filter delay.
class FakeAudioResamplerFactory final : public AudioResamplerFactory {
public:
    std::unique_ptr<AudioResampler> make(AudioFormat from, AudioFormat to) override;
    int made = 0;
};

} // namespace tovrin
