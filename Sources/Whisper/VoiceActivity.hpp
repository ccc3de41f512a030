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

// The loudness of each 10 ms frame, gathered from the audio a buffer at a time, so that long
// audio can be chunked without being held: a few bytes per frame instead of 640.
class FrameLoudness {
public:
    void add(std::span<const float> samples);
    std::size_t sampleCount() const { return m_samples; }
    // The loudness of every frame so far, the last one as far as it goes.
    std::vector<float> frames() const;

private:
    std::vector<float> m_frames;
    double m_sum = 0.0; // of the squares of the frame under way
    std::size_t m_inFrame = 0;
    std::size_t m_samples = 0;
};

// The same chunks of the audio whose frames `loudness` has gathered.
std::vector<AudioChunk> voiceActivityChunks(const FrameLoudness& loudness, std::size_t longest = 480000);

// Whether each 10 ms frame holds voice: its loudness (root mean square) reaches 5% of the
// loudness of the loud end of the audio (its 99th percentile frame) and 0.003 at least.
std::vector<bool> voicedFrames(std::span<const float> samples);

} // namespace tovrin::whisper
