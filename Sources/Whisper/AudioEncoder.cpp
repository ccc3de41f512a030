#include "Whisper/AudioEncoder.hpp"

#include "Whisper/Kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovrin::whisper {

namespace {

// Rows of one attention task: a block of query rows of one head, sized so that its scores
// (rows × 1500 floats) stay in a core's cache.
constexpr int attentionRows = 128;

void normRows(ThreadPool& pool, const float* x, int rows, int width, const Norm& norm, float* out) {
    constexpr int rowsPerTask = 32;
    pool.parallelFor((rows + rowsPerTask - 1) / rowsPerTask, [&](int task, int) {
        const int end = std::min(rows, (task + 1) * rowsPerTask);
        for (int row = task * rowsPerTask; row < end; ++row) {
            const std::size_t offset = static_cast<std::size_t>(row) * width;
            kernels::layerNorm(x + offset, width, norm.gain.data(), norm.bias.data(), out + offset);
        }
    });
}

} // namespace

double AudioEncoder::operations(const HyperParameters& h) {
    const double frames = h.audioContext;
    const double s = h.audioState;
    double multiplyAdds = 2.0 * frames * s * 3.0 * h.melBins; // first convolution, 3000 frames
    multiplyAdds += frames * s * 3.0 * s;                     // second convolution
    const double perLayer = frames * s * 3.0 * s              // query, key, value
                            + 2.0 * frames * frames * s       // scores and weighted values
                            + frames * s * s                  // attention output
                            + 2.0 * frames * s * 4.0 * s;     // MLP
    multiplyAdds += perLayer * h.audioLayers;
    return 2.0 * multiplyAdds;
}

AudioFeatures AudioEncoder::encode(const Model& model, const LogMel& mel, int firstFrame, int frameCount,
                                   ThreadPool& pool) {
    const HyperParameters& h = model.hyperParameters();
    const ModelWeights& w = model.weights();
    const int bins = h.melBins;
    const int state = h.audioState;
    const int inputFrames = 2 * h.audioContext; // 3000
    const int frames = h.audioContext;
    frameCount = std::clamp(frameCount, 0, inputFrames);
    const int available = std::clamp(mel.frames - firstFrame, 0, frameCount);

    // Two buffers serve the stages in turn, never two uses of one at the same time: `m_wide`
    // holds the convolutions' input rows, then each layer's queries, keys and values and its
    // MLP's hidden rows; `m_narrow` the first convolution's output, then each layer's normalised
    // rows and its attention output.
    const std::size_t firstColumns = static_cast<std::size_t>(inputFrames) * 3 * bins;
    const std::size_t rowValues = static_cast<std::size_t>(frames) * state;
    m_wide.resize(std::max(firstColumns, 4 * rowValues));
    m_narrow.resize(static_cast<std::size_t>(inputFrames) * state);
    float* const columns = m_wide.data();
    float* const convolved = m_narrow.data();
    float* const qkv = m_wide.data();
    float* const hidden = m_wide.data();
    float* const normed = m_narrow.data();
    float* const attended = m_narrow.data();

    // First convolution: each output frame t reads input frames t-1, t, t+1 of every bin.
    std::fill_n(columns, firstColumns, 0.0f);
    pool.parallelFor(bins, [&](int bin, int) {
        const float* source = mel.values.data() + static_cast<std::size_t>(bin) * mel.frames + firstFrame;
        for (int t = 0; t < available; ++t) {
            const float value = source[t];
            for (int tap = 0; tap < 3; ++tap) {
                const int out = t + 1 - tap; // the output frame that reads input t at this tap
                if (out < 0 || out >= inputFrames) continue;
                columns[(static_cast<std::size_t>(out) * 3 + tap) * bins + bin] = value;
            }
        }
    });
    m_matmul.multiply(pool, columns, inputFrames, 3 * bins, w.conv1.weights, w.conv1.bias.data(), convolved, state,
                      Matmul::Output::gelu);

    // Second convolution with stride 2: output frame t reads frames 2t-1, 2t, 2t+1.
    pool.parallelFor(frames, [&](int t, int) {
        float* row = columns + static_cast<std::size_t>(t) * 3 * state;
        for (int tap = 0; tap < 3; ++tap) {
            const int source = 2 * t - 1 + tap;
            if (source < 0 || source >= inputFrames) {
                std::fill_n(row + tap * state, state, 0.0f);
            } else {
                std::memcpy(row + tap * state, convolved + static_cast<std::size_t>(source) * state,
                            sizeof(float) * static_cast<std::size_t>(state));
            }
        }
    });
    m_x.resize(rowValues);
    m_matmul.multiply(pool, columns, frames, 3 * state, w.conv2.weights, w.conv2.bias.data(), m_x.data(), state,
                      Matmul::Output::gelu);
    kernels::add(m_x.data(), w.audioPositions.data(), frames * state);

    for (const EncoderLayer& layer : w.encoderLayers) {
        normRows(pool, m_x.data(), frames, state, layer.attentionNorm, normed);
        m_matmul.multiply(pool, normed, frames, state, layer.queryKeyValue.weights, layer.queryKeyValue.bias.data(),
                          qkv, 3 * state);
        attention(qkv, attended, frames, h.audioHeads, state, pool);
        m_matmul.multiply(pool, attended, frames, state, layer.attentionOut.weights, layer.attentionOut.bias.data(),
                          m_x.data(), state, Matmul::Output::accumulate);
        normRows(pool, m_x.data(), frames, state, layer.mlpNorm, normed);
        m_matmul.multiply(pool, normed, frames, state, layer.mlpUp.weights, layer.mlpUp.bias.data(), hidden, 4 * state,
                          Matmul::Output::gelu);
        m_matmul.multiply(pool, hidden, frames, 4 * state, layer.mlpDown.weights, layer.mlpDown.bias.data(),
                          m_x.data(), state, Matmul::Output::accumulate);
    }

    AudioFeatures features;
    features.frames = frames;
    features.width = state;
    features.values.resize(m_x.size());
    normRows(pool, m_x.data(), frames, state, w.encoderNorm, features.values.data());
    return features;
}

void AudioEncoder::attention(const float* qkv, float* out, int frames, int heads, int state, ThreadPool& pool) {
    const int depth = state / heads;
    const float scale = 1.0f / std::sqrt(static_cast<float>(depth));
    const int blocks = (frames + attentionRows - 1) / attentionRows;
    m_scores.resize(static_cast<std::size_t>(pool.size()));
    for (std::vector<float>& scores : m_scores)
        scores.resize(static_cast<std::size_t>(attentionRows) * frames);
    const int stride = 3 * state;
    pool.parallelFor(heads * blocks, [&](int task, int thread) {
        const int head = task / blocks;
        const int first = (task % blocks) * attentionRows;
        const int rows = std::min(attentionRows, frames - first);
        float* scores = m_scores[static_cast<std::size_t>(thread)].data();
        const float* query = qkv + static_cast<std::size_t>(first) * stride + head * depth;
        const float* key = qkv + state + head * depth;
        const float* value = qkv + 2 * state + head * depth;
        gemmTransposed(rows, frames, depth, scale, query, stride, key, stride, 0.0f, scores, frames);
        for (int row = 0; row < rows; ++row)
            kernels::softmax(scores + static_cast<std::size_t>(row) * frames, frames);
        gemm(rows, depth, frames, scores, frames, value, stride,
             out + static_cast<std::size_t>(first) * state + head * depth, state);
    });
}

} // namespace tovrin::whisper
