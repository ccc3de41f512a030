#pragma once

#include <filesystem>
#include <vector>

namespace tovrin {

// What the real-speech tests share: a sentence is spoken by espeak-ng into a WAV file and
// brought to 16 kHz mono 16-bit by sox, then read back here.
namespace SpokenSentence {

// True when both espeak-ng and sox are on the search path.
bool toolsAvailable();

// The samples of a 16-bit PCM WAV file, as floats; empty when it has no data chunk.
std::vector<float> readWav(const std::filesystem::path& path);

} // namespace SpokenSentence
} // namespace tovrin
