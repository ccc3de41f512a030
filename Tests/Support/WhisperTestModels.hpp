#pragma once

// Small models made in code for the engine's loader and decoding tests and the transcriber's.

#include "Whisper/ModelWriter.hpp"
#include "Whisper/Whisper.hpp"

#include <map>
#include <memory>

namespace tovrin::whisper::test {

// A model small enough to load and encode in milliseconds (32 wide, one layer each side).
HyperParameters tinyShape(int vocabularySize = 51864);

// The published base.en shape (512 wide, six layers each side, f16 matrices), for benchmarks.
HyperParameters baseEnglishShape();

// The description of a tiny model with small pseudo-random f32 (or `type`) weights.
ModelDescription tinyModel(TensorType type = TensorType::f32, int vocabularySize = 51864);

// A model whose text decoder ignores its input: the final norm's gain is zero, so every step's
// logits are the norm's bias times the token embedding, which is made to give each token of
// `logits` its value and every other token `background`.
ModelDescription constantLogitsDescription(const std::map<Token, float>& logits, int vocabularySize = 51864,
                                           float background = -30.0f);
// The same model, loaded.
std::shared_ptr<const Model> constantLogitsModel(const std::map<Token, float>& logits, int vocabularySize = 51864,
                                                 float background = -30.0f);

// Samples of a tone that comes and goes, for audio that is not silence.
std::vector<float> toneSamples(double seconds);

} // namespace tovrin::whisper::test
