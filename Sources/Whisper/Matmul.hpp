#pragma once

// Products of activations with weight matrices, spread over a ThreadPool. Few rows of
// activations (the decoder's step) read each weight row once in its own element type; many
// rows (the encoder, a prompt) convert the weights to floats and tile cblas_sgemm over the
// threads, each tile on one thread.

#include "Whisper/Tensor.hpp"
#include "Whisper/ThreadPool.hpp"

#include <vector>

namespace tovrin::whisper {

// OpenBLAS threads are switched off once per process: the engine spreads its own tiles, and
// OpenBLAS's pool would compete with ours for the same cores.
void useSingleThreadedBlas();

class Matmul {
public:
    enum class Output {
        store,      // y = x · weightsᵀ + bias
        accumulate, // y += x · weightsᵀ + bias (a residual connection)
        gelu,       // y = GELU(x · weightsᵀ + bias)
    };

    // The product for the m rows x[i] (`columns` of the weights each, `xStride` apart), written
    // `yStride` apart. bias may be null.
    void multiply(ThreadPool& pool, const float* x, int m, int xStride, const Matrix& weights, const float* bias,
                  float* y, int yStride, Output output = Output::store);

    // Rows at or below this count take the row-reading path.
    static constexpr int fewRows = 8;

private:
    std::vector<float> m_converted;
};

// c[m × n] = alpha · a[m × k] · bᵀ + beta · c (b is n × k) on the calling thread.
void gemmTransposed(int m, int n, int k, float alpha, const float* a, int aStride, const float* b, int bStride,
                    float beta, float* c, int cStride);

// c[m × n] = a[m × k] · b[k × n] on the calling thread.
void gemm(int m, int n, int k, const float* a, int aStride, const float* b, int bStride, float* c, int cStride);

} // namespace tovrin::whisper
