#pragma once

// Whisper's text decoder with its key-value cache: setAudio computes the cross-attention keys
// and values of one window's audio features once, and each call of decode runs new tokens
// through every layer, appends their keys and values to the cache and returns the logits that
// follow the last of them.

#include "Whisper/AudioEncoder.hpp"
#include "Whisper/Matmul.hpp"
#include "Whisper/Model.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tovrin::whisper {

class TextDecoder {
public:
    explicit TextDecoder(const Model& model);

    // Takes the window's audio and empties the token cache.
    void setAudio(const AudioFeatures& features, ThreadPool& pool);
    bool hasAudio() const { return m_audioFrames > 0; }

    // Runs the tokens after the cached ones; returns the vocabulary's logits after the last
    // token (valid until the next call). Throws std::length_error past the text context and
    // std::logic_error without audio.
    std::span<const float> decode(std::span<const Token> tokens, ThreadPool& pool);

    // Tokens in the cache.
    int length() const { return m_length; }
    // Keeps the first `length` cached tokens and forgets the rest.
    void truncate(int length);

    // Operations of setAudio, for benchmarks.
    static double crossOperations(const HyperParameters& h);

private:
    const Model& m_model;
    Matmul m_matmul;
    int m_length = 0;
    int m_audioFrames = 0;
    // The caches hold halves, as the weights mostly are: they are the decoder's largest
    // buffers, and each step reads every cross-attention row.
    std::vector<std::vector<std::uint16_t>> m_keys, m_values; // per layer [context × state]
    std::vector<std::vector<std::uint16_t>> m_crossKeyValues; // per layer [frames × 2 state]
    std::vector<float> m_crossBlock;                          // [crossBlockFrames × 2 state]
    static constexpr int crossBlockFrames = 256;
    std::vector<float> m_x, m_normed, m_qkv, m_attention, m_hidden, m_query, m_logits;
    std::vector<std::vector<float>> m_scores; // per thread
};

} // namespace tovrin::whisper
