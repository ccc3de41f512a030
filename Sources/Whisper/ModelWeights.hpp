#pragma once

// The weights of a loaded model, arranged for computing: the query, key and value projections
// of each self-attention are stacked into one matrix (the key has no bias, so its part of the
// stacked bias is zero), the cross-attention's key and value likewise, and the convolution
// kernels are reordered to [output][tap][input] so that a window of input frames is one
// contiguous row. Vectors (biases, norms, positions) are floats; matrices keep the file's type.

#include "Whisper/Tensor.hpp"

#include <vector>

namespace tovrin::whisper {

struct Norm {
    std::vector<float> gain;
    std::vector<float> bias;
};

struct Linear {
    Matrix weights;          // [outputs × inputs]
    std::vector<float> bias; // outputs values, or empty for none
};

struct EncoderLayer {
    Norm attentionNorm;
    Linear queryKeyValue; // 3 · state outputs
    Linear attentionOut;
    Norm mlpNorm;
    Linear mlpUp;   // 4 · state outputs
    Linear mlpDown; // state outputs
};

struct DecoderLayer {
    Norm attentionNorm;
    Linear queryKeyValue;
    Linear attentionOut;
    Norm crossNorm;
    Linear crossQuery;
    Linear crossKeyValue; // 2 · state outputs, applied to the audio features once per window
    Linear crossOut;
    Norm mlpNorm;
    Linear mlpUp;
    Linear mlpDown;
};

struct ModelWeights {
    // Audio encoder.
    Linear conv1;                      // f32 [state × (3 taps · mel bins)]
    Linear conv2;                      // f32 [state × (3 taps · state)]
    std::vector<float> audioPositions; // [audio context][state]
    std::vector<EncoderLayer> encoderLayers;
    Norm encoderNorm;

    // Text decoder.
    Matrix tokenEmbedding;            // [vocabulary][state], also the output projection
    std::vector<float> textPositions; // [text context][state]
    std::vector<DecoderLayer> decoderLayers;
    Norm decoderNorm;
};

} // namespace tovrin::whisper
