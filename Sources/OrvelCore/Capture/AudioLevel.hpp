#pragma once

#include <span>

namespace tovrin {

// Loudness measures of captured audio.
namespace AudioLevel {

// Root mean square of the samples, 0 for none.
float rms(std::span<const float> samples);

// The root mean square at which a buffer counts as holding a voice.
constexpr float voiceThreshold = 0.004f;

// The smallest magnitude that is not digital silence: one step of 16-bit audio.
constexpr float soundFloor = 1.0f / 32768.0f;

// The index of the first sample at or above the sound floor, or -1 when all are silent.
long firstSound(std::span<const float> samples);

} // namespace AudioLevel
} // namespace tovrin
