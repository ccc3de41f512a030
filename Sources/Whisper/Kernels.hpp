#pragma once

// The engine's inner loops over vectors: dot products over weight rows of every element type,
// layer normalisation, GELU, softmax and element-wise sums. Each has a portable form and, on
// x86-64 processors with AVX2, FMA and F16C (checked once at run time), a vectorised form.

#include "Whisper/Tensor.hpp"

#include <cstddef>
#include <cstdint>

namespace tovrin::whisper::kernels {

// Whether the vectorised forms run on this processor.
bool vectorised();

// Converts one row of `columns` elements to floats.
void rowToFloat(TensorType type, const std::byte* row, int columns, float* out);

// out[r] = row r · x for `count` rows that start `stride` bytes apart.
void dotRows(TensorType type, const std::byte* rows, std::size_t stride, int count, const float* x, int columns,
             float* out);

float dot(const float* a, const float* b, int count);

// y += a * x
void axpy(float a, const float* x, float* y, int count);

// y += x
void add(float* y, const float* x, int count);

// out = (x - mean) / sqrt(variance + 1e-5) * gain + bias; out may be x.
void layerNorm(const float* x, int count, const float* gain, const float* bias, float* out);

// x = x * Phi(x), the exact (error-function) GELU, in place.
void gelu(float* x, int count);

// x = softmax(x) in place; returns nothing, the values sum to one.
void softmax(float* x, int count);

// out[i] = x[i] as a half float, rounded to nearest (ties to even), as floatToHalf does.
void halvesFromFloats(const float* x, int count, std::uint16_t* out);

// scores[j] = scale · query · key_j for the `count` keys of half floats that start `stride`
// elements apart.
void attentionScores(const float* query, const std::uint16_t* keys, std::size_t stride, int count, int depth,
                     float scale, float* scores);

// out = Σ_j weights[j] · value_j for the `count` values of half floats that start `stride`
// elements apart.
void attentionValues(const float* weights, const std::uint16_t* values, std::size_t stride, int count, int depth,
                     float* out);

// Largest value and its first index.
int argmax(const float* x, int count);

// The largest of `count` values (-infinity for none).
float maximum(const float* x, int count);

// Σ e^(x[i] - shift), summed in double; -infinity values add nothing. With shift the largest
// value, log(shift) + log of this is the values' log-sum-exp.
double sumOfExponentials(const float* x, int count, float shift);

// The portable forms on their own, which run where the processor lacks the vector units; the
// functions above choose between them and the vectorised ones. Exposed so that tests can hold
// the two to the same results.
namespace portable {
void rowToFloat(TensorType type, const std::byte* row, int columns, float* out);
void dotRows(TensorType type, const std::byte* rows, std::size_t stride, int count, const float* x, int columns,
             float* out);
float dot(const float* a, const float* b, int count);
void axpy(float a, const float* x, float* y, int count);
void add(float* y, const float* x, int count);
void layerNorm(const float* x, int count, const float* gain, const float* bias, float* out);
void gelu(float* x, int count);
void softmax(float* x, int count);
void halvesFromFloats(const float* x, int count, std::uint16_t* out);
void attentionScores(const float* query, const std::uint16_t* keys, std::size_t stride, int count, int depth,
                     float scale, float* scores);
void attentionValues(const float* weights, const std::uint16_t* values, std::size_t stride, int count, int depth,
                     float* out);
float maximum(const float* x, int count);
double sumOfExponentials(const float* x, int count, float shift);
} // namespace portable

} // namespace tovrin::whisper::kernels
