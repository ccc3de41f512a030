#include "Whisper/TextDecoder.hpp"

#include "Whisper/Kernels.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tovrin::whisper {

TextDecoder::TextDecoder(const Model& model)
    : m_model(model) {
    const HyperParameters& h = model.hyperParameters();
    const std::size_t cache = static_cast<std::size_t>(h.textContext) * h.textState;
    m_keys.assign(static_cast<std::size_t>(h.textLayers), std::vector<std::uint16_t>(cache));
    m_values.assign(static_cast<std::size_t>(h.textLayers), std::vector<std::uint16_t>(cache));
    m_crossKeyValues.resize(static_cast<std::size_t>(h.textLayers));
}

double TextDecoder::crossOperations(const HyperParameters& h) {
    return 2.0 * h.textLayers * h.audioContext * static_cast<double>(h.textState) * 2.0 * h.textState;
}

void TextDecoder::setAudio(const AudioFeatures& features, ThreadPool& pool) {
    const HyperParameters& h = m_model.hyperParameters();
    if (features.width != h.textState || features.frames <= 0 ||
        features.values.size() != static_cast<std::size_t>(features.frames) * features.width) {
        throw std::invalid_argument("audio features of " + std::to_string(features.frames) + " × " +
                                    std::to_string(features.width) + " do not fit this model's text decoder");
    }
    const int state = h.textState;
    const std::size_t width = 2 * static_cast<std::size_t>(state);
    // The products come out as floats a block of frames at a time and are kept as halves.
    m_crossBlock.resize(static_cast<std::size_t>(std::min(crossBlockFrames, features.frames)) * width);
    for (int layer = 0; layer < h.textLayers; ++layer) {
        const Linear& crossKeyValue = m_model.weights().decoderLayers[static_cast<std::size_t>(layer)].crossKeyValue;
        std::vector<std::uint16_t>& out = m_crossKeyValues[static_cast<std::size_t>(layer)];
        out.resize(static_cast<std::size_t>(features.frames) * width);
        for (int first = 0; first < features.frames; first += crossBlockFrames) {
            const int frames = std::min(crossBlockFrames, features.frames - first);
            m_matmul.multiply(pool, features.values.data() + static_cast<std::size_t>(first) * state, frames, state,
                              crossKeyValue.weights, crossKeyValue.bias.data(), m_crossBlock.data(),
                              static_cast<int>(width));
            kernels::halvesFromFloats(m_crossBlock.data(), static_cast<int>(frames * width),
                                      out.data() + static_cast<std::size_t>(first) * width);
        }
    }
    m_audioFrames = features.frames;
    m_length = 0;
}

void TextDecoder::truncate(int length) {
    m_length = std::clamp(length, 0, m_length);
}

std::span<const float> TextDecoder::decode(std::span<const Token> tokens, ThreadPool& pool) {
    const HyperParameters& h = m_model.hyperParameters();
    const ModelWeights& w = m_model.weights();
    if (m_audioFrames == 0) throw std::logic_error("the text decoder has no audio; call setAudio first");
    const int count = static_cast<int>(tokens.size());
    if (count == 0) throw std::invalid_argument("no tokens to decode");
    if (m_length + count > h.textContext) {
        throw std::length_error("decoding " + std::to_string(count) + " more tokens after " + std::to_string(m_length) +
                                " exceeds the text context of " + std::to_string(h.textContext));
    }
    for (Token token : tokens) {
        if (token < 0 || token >= h.vocabularySize)
            throw std::out_of_range("token " + std::to_string(token) + " is outside the vocabulary");
    }
    const int state = h.textState;
    const int heads = h.textHeads;
    const int depth = state / heads;
    const float scale = 1.0f / std::sqrt(static_cast<float>(depth));
    const std::size_t rows = static_cast<std::size_t>(count);

    m_x.resize(rows * state);
    for (int i = 0; i < count; ++i) {
        w.tokenEmbedding.rowsToFloat(tokens[static_cast<std::size_t>(i)], tokens[static_cast<std::size_t>(i)] + 1,
                                     m_x.data() + static_cast<std::size_t>(i) * state);
        kernels::add(m_x.data() + static_cast<std::size_t>(i) * state,
                     w.textPositions.data() + static_cast<std::size_t>(m_length + i) * state, state);
    }
    m_normed.resize(rows * state);
    m_qkv.resize(rows * 3 * state);
    m_attention.resize(rows * state);
    m_hidden.resize(rows * 4 * state);
    m_query.resize(rows * state);
    m_scores.resize(static_cast<std::size_t>(pool.size()));
    const int longest = std::max(m_audioFrames, h.textContext);
    for (std::vector<float>& scores : m_scores)
        scores.resize(static_cast<std::size_t>(longest));

    auto norm = [&](const Norm& n) {
        for (int i = 0; i < count; ++i) {
            kernels::layerNorm(m_x.data() + static_cast<std::size_t>(i) * state, state, n.gain.data(), n.bias.data(),
                               m_normed.data() + static_cast<std::size_t>(i) * state);
        }
    };

    for (int index = 0; index < h.textLayers; ++index) {
        const DecoderLayer& layer = w.decoderLayers[static_cast<std::size_t>(index)];
        std::uint16_t* keys = m_keys[static_cast<std::size_t>(index)].data();
        std::uint16_t* values = m_values[static_cast<std::size_t>(index)].data();

        // Self-attention over the cache and the new tokens, each token seeing those before it.
        norm(layer.attentionNorm);
        m_matmul.multiply(pool, m_normed.data(), count, state, layer.queryKeyValue.weights,
                          layer.queryKeyValue.bias.data(), m_qkv.data(), 3 * state);
        for (int i = 0; i < count; ++i) {
            const float* row = m_qkv.data() + static_cast<std::size_t>(i) * 3 * state;
            kernels::halvesFromFloats(row + state, state, keys + static_cast<std::size_t>(m_length + i) * state);
            kernels::halvesFromFloats(row + 2 * state, state, values + static_cast<std::size_t>(m_length + i) * state);
        }
        pool.parallelFor(heads * count, [&](int task, int thread) {
            const int head = task % heads;
            const int i = task / heads;
            const int visible = m_length + i + 1;
            float* scores = m_scores[static_cast<std::size_t>(thread)].data();
            const float* query = m_qkv.data() + static_cast<std::size_t>(i) * 3 * state + head * depth;
            kernels::attentionScores(query, keys + head * depth, static_cast<std::size_t>(state), visible, depth, scale,
                                     scores);
            kernels::softmax(scores, visible);
            kernels::attentionValues(scores, values + head * depth, static_cast<std::size_t>(state), visible, depth,
                                     m_attention.data() + static_cast<std::size_t>(i) * state + head * depth);
        });
        m_matmul.multiply(pool, m_attention.data(), count, state, layer.attentionOut.weights,
                          layer.attentionOut.bias.data(), m_x.data(), state, Matmul::Output::accumulate);

        // Cross-attention over the window's audio.
        norm(layer.crossNorm);
        m_matmul.multiply(pool, m_normed.data(), count, state, layer.crossQuery.weights, layer.crossQuery.bias.data(),
                          m_query.data(), state);
        const std::uint16_t* cross = m_crossKeyValues[static_cast<std::size_t>(index)].data();
        pool.parallelFor(heads * count, [&](int task, int thread) {
            const int head = task % heads;
            const int i = task / heads;
            float* scores = m_scores[static_cast<std::size_t>(thread)].data();
            const float* query = m_query.data() + static_cast<std::size_t>(i) * state + head * depth;
            const std::size_t stride = 2 * static_cast<std::size_t>(state);
            kernels::attentionScores(query, cross + head * depth, stride, m_audioFrames, depth, scale, scores);
            kernels::softmax(scores, m_audioFrames);
            kernels::attentionValues(scores, cross + state + head * depth, stride, m_audioFrames, depth,
                                     m_attention.data() + static_cast<std::size_t>(i) * state + head * depth);
        });
        m_matmul.multiply(pool, m_attention.data(), count, state, layer.crossOut.weights, layer.crossOut.bias.data(),
                          m_x.data(), state, Matmul::Output::accumulate);

        // MLP.
        norm(layer.mlpNorm);
        m_matmul.multiply(pool, m_normed.data(), count, state, layer.mlpUp.weights, layer.mlpUp.bias.data(),
                          m_hidden.data(), 4 * state, Matmul::Output::gelu);
        m_matmul.multiply(pool, m_hidden.data(), count, 4 * state, layer.mlpDown.weights, layer.mlpDown.bias.data(),
                          m_x.data(), state, Matmul::Output::accumulate);
    }
    m_length += count;

    // Logits of the last token only: its normalised state times the token embedding.
    const float* last = m_x.data() + static_cast<std::size_t>(count - 1) * state;
    kernels::layerNorm(last, state, w.decoderNorm.gain.data(), w.decoderNorm.bias.data(), m_normed.data());
    m_logits.resize(static_cast<std::size_t>(h.vocabularySize));
    m_matmul.multiply(pool, m_normed.data(), 1, state, w.tokenEmbedding, nullptr, m_logits.data(), h.vocabularySize);
    return m_logits;
}

} // namespace tovrin::whisper
