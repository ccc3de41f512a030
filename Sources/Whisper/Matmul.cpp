#include "Whisper/Matmul.hpp"

#include "Whisper/Kernels.hpp"

#include <algorithm>
#include <cblas.h>
#include <mutex>

namespace tovrin::whisper {

void useSingleThreadedBlas() {
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

void gemmTransposed(int m, int n, int k, float alpha, const float* a, int aStride, const float* b, int bStride,
                    float beta, float* c, int cStride) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, alpha, a, aStride, b, bStride, beta, c, cStride);
}

void gemm(int m, int n, int k, const float* a, int aStride, const float* b, int bStride, float* c, int cStride) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0f, a, aStride, b, bStride, 0.0f, c, cStride);
}

namespace {

int roundUp(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Adds the bias and applies the output rule to `count` products in `values`, writing to `out`.
void finish(const float* values, const float* bias, int count, float* out, Matmul::Output output) {
    switch (output) {
    case Matmul::Output::store:
        for (int i = 0; i < count; ++i)
            out[i] = values[i] + (bias ? bias[i] : 0.0f);
        return;
    case Matmul::Output::accumulate:
        for (int i = 0; i < count; ++i)
            out[i] += values[i] + (bias ? bias[i] : 0.0f);
        return;
    case Matmul::Output::gelu:
        for (int i = 0; i < count; ++i)
            out[i] = values[i] + (bias ? bias[i] : 0.0f);
        kernels::gelu(out, count);
        return;
    }
}

} // namespace

void Matmul::multiply(ThreadPool& pool, const float* x, int m, int xStride, const Matrix& weights, const float* bias,
                      float* y, int yStride, Output output) {
    const int n = weights.rows();
    const int k = weights.columns();
    const int threads = pool.size();

    if (m <= fewRows) {
        // Each weight row is read once, for every activation row, in chunks that stay in cache.
        const int chunk = std::max(16, roundUp((n + threads * 4 - 1) / (threads * 4), 16));
        const int tasks = (n + chunk - 1) / chunk;
        pool.parallelFor(tasks, [&](int task, int) {
            const int begin = task * chunk;
            const int count = std::min(chunk, n - begin);
            float results[Matmul::fewRows][64];
            for (int start = 0; start < count; start += 64) {
                const int length = std::min(64, count - start);
                for (int row = 0; row < m; ++row) {
                    kernels::dotRows(weights.type(), weights.row(begin + start), weights.rowStride(), length,
                                     x + static_cast<std::size_t>(row) * xStride, k, results[row]);
                }
                for (int row = 0; row < m; ++row) {
                    finish(results[row], bias ? bias + begin + start : nullptr, length,
                           y + static_cast<std::size_t>(row) * yStride + begin + start, output);
                }
            }
        });
        return;
    }

    const float* w = weights.floats();
    if (weights.type() != TensorType::f32) {
        m_converted.resize(static_cast<std::size_t>(n) * k);
        const int chunk = std::max(1, n / (threads * 4));
        const int tasks = (n + chunk - 1) / chunk;
        pool.parallelFor(tasks, [&](int task, int) {
            const int begin = task * chunk;
            weights.rowsToFloat(begin, std::min(n, begin + chunk),
                                m_converted.data() + static_cast<std::size_t>(begin) * k);
        });
        w = m_converted.data();
    }

    // Tiles big enough for sgemm's own blocking, and about four per thread, taken in turn, so
    // that a thread the system holds back does not hold the others up.
    int tileN = n;
    while (tileN > 256 && (n / tileN) * 4 < threads)
        tileN = roundUp(tileN / 2, 16);
    const int tilesN = (n + tileN - 1) / tileN;
    const int wantedM = std::max(1, (threads * 4 + tilesN - 1) / tilesN);
    const int tileM = std::max(32, roundUp((m + wantedM - 1) / wantedM, 16));
    const int tilesM = (m + tileM - 1) / tileM;
    pool.parallelFor(tilesM * tilesN, [&](int task, int) {
        const int m0 = (task / tilesN) * tileM;
        const int n0 = (task % tilesN) * tileN;
        const int mc = std::min(tileM, m - m0);
        const int nc = std::min(tileN, n - n0);
        float* out = y + static_cast<std::size_t>(m0) * yStride + n0;
        const float beta = output == Output::accumulate ? 1.0f : 0.0f;
        gemmTransposed(mc, nc, k, 1.0f, x + static_cast<std::size_t>(m0) * xStride, xStride,
                       w + static_cast<std::size_t>(n0) * k, k, beta, out, yStride);
        for (int row = 0; row < mc; ++row) {
            float* line = out + static_cast<std::size_t>(row) * yStride;
            if (bias) kernels::add(line, bias + n0, nc);
            if (output == Output::gelu) kernels::gelu(line, nc);
        }
    });
}

} // namespace tovrin::whisper
