#pragma once

#include <filesystem>
#include <span>

namespace tovrin {

// Writes RIFF/WAVE files: 16-bit PCM, one channel.
namespace WAVWriter {

// Samples are clipped to [-1, 1] and scaled by 32767. The file is replaced (created
// owner-only when missing, never through a symbolic link). Throws std::system_error.
void write(std::span<const float> samples, int sampleRate, const std::filesystem::path& file);

} // namespace WAVWriter
} // namespace tovrin
