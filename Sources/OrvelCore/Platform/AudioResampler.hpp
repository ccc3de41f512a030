#pragma once

#include <functional>
#include <memory>
#include <span>

#include "OrvelCore/Platform/AudioBuffer.hpp"

namespace tovrin {

// Converts audio between rates and channel layouts. One converter belongs to one thread at a
// time. Output is handed to `output` during the call, as a view valid only inside it.
class AudioResampler {
public:
    using Output = std::function<void(std::span<const float> samples)>;

    virtual ~AudioResampler() = default;
    virtual void convert(std::span<const float> interleaved, const Output& output) = 0;
    // Hands out what the converter still holds (its tail) and resets it.
    virtual void drain(const Output& output) = 0;
};

// Makes converters; callable from any thread. Throws std::runtime_error for formats it cannot convert.
class AudioResamplerFactory {
public:
    virtual ~AudioResamplerFactory() = default;
    virtual std::unique_ptr<AudioResampler> make(AudioFormat from, AudioFormat to) = 0;
};

} // namespace tovrin
