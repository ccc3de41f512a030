#pragma once

// Whisper's audio encoder: two convolutions (the second halves the frame rate), sinusoidal
// positions and the transformer layers, from one 3000-frame log-mel window to 1500 feature rows.

#include "Whisper/LogMel.hpp"
#include "Whisper/Matmul.hpp"
#include "Whisper/Model.hpp"

#include <vector>

namespace tovrin::whisper {

// The encoder's output: `frames` rows of `width` values (1500 × the audio state).
struct AudioFeatures {
    int frames = 0;
    int width = 0;
    std::vector<float> values;
};

class AudioEncoder {
public:
    // Encodes the window of `frameCount` frames starting at `firstFrame` (at most 3000); the rest
    // of the 3000-frame window, and frames past the spectrogram's end, are zero.
    AudioFeatures encode(const Model& model, const LogMel& mel, int firstFrame, int frameCount, ThreadPool& pool);

    // Floating-point operations (two per multiply-add) of one window, for benchmarks.
    static double operations(const HyperParameters& h);

private:
    // Self-attention of `frames` rows of queries, keys and values (3 × state wide) into `out`.
    void attention(const float* qkv, float* out, int frames, int heads, int state, ThreadPool& pool);

    Matmul m_matmul;
    std::vector<float> m_wide;   // convolution inputs, then queries, keys and values, then MLP rows
    std::vector<float> m_narrow; // first convolution's output, then normalised rows and attention
    std::vector<float> m_x;      // the residual stream
    std::vector<std::vector<float>> m_scores; // per thread
};

} // namespace tovrin::whisper
