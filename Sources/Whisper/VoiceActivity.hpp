#pragma once

// Voice-activity chunking of long audio: cuts it into chunks of at most 30 seconds, each cut
// made in the longest silence of the chunk's second half (or, without silence there, at its
// quietest 10 ms), so that no word is split by a window's edge.

#include <cstddef>
#include <span>
#include <vector>

namespace tovrin::whisper {

struct AudioChunk {
    std::size_t start = 0; // samples
    std::size_t end = 0;
};

// Chunks that cover all the samples in order; audio of at most `longest` samples is one chunk.
std::vector<AudioChunk> voiceActivityChunks(std::span<const float> samples, std::size_t longest = 480000);

// Whether each 10 ms frame holds voice: its loudness (root mean square) reaches 5% of the
// loudness of the loud end of the audio (its 99th percentile frame) and 0.003 at least.
std::vector<bool> voicedFrames(std::span<const float> samples);

} // namespace tovrin::whisper
