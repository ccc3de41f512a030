#include "Whisper/Kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define TOVRIN_VECTOR __attribute__((target("avx2,fma,f16c")))
#endif

namespace tovrin::whisper::kernels {

namespace {

std::uint16_t loadHalf(const std::byte* pointer) {
    std::uint16_t half;
    std::memcpy(&half, pointer, sizeof half);
    return half;
}

} // namespace

// ---- portable forms ----------------------------------------------------------------------

namespace portable {

void rowToFloat(TensorType type, const std::byte* row, int columns, float* out) {
    switch (type) {
    case TensorType::f32: std::memcpy(out, row, sizeof(float) * static_cast<std::size_t>(columns)); return;
    case TensorType::f16:
        for (int i = 0; i < columns; ++i)
            out[i] = halfToFloat(loadHalf(row + 2 * i));
        return;
    case TensorType::q8_0:
        for (int block = 0; block < columns / 32; ++block) {
            const std::byte* start = row + block * 34;
            const float scale = halfToFloat(loadHalf(start));
            for (int i = 0; i < 32; ++i)
                out[block * 32 + i] = scale * static_cast<float>(static_cast<std::int8_t>(start[2 + i]));
        }
        return;
    case TensorType::q5_0:
        for (int block = 0; block < columns / 32; ++block) {
            const std::byte* start = row + block * 22;
            const float scale = halfToFloat(loadHalf(start));
            std::uint32_t high;
            std::memcpy(&high, start + 2, sizeof high);
            const std::byte* low = start + 6;
            for (int i = 0; i < 16; ++i) {
                const int byte = static_cast<int>(low[i]);
                const int first = ((byte & 0x0f) | static_cast<int>(((high >> i) & 1u) << 4)) - 16;
                const int second = ((byte >> 4) | static_cast<int>(((high >> (i + 16)) & 1u) << 4)) - 16;
                out[block * 32 + i] = scale * static_cast<float>(first);
                out[block * 32 + 16 + i] = scale * static_cast<float>(second);
            }
        }
        return;
    }
}

float dot(const float* a, const float* b, int count) {
    float sums[8] = {};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int lane = 0; lane < 8; ++lane)
            sums[lane] += a[i + lane] * b[i + lane];
    }
    float sum = 0.0f;
    for (; i < count; ++i)
        sum += a[i] * b[i];
    for (float lane : sums)
        sum += lane;
    return sum;
}

void dotRows(TensorType type, const std::byte* rows, std::size_t stride, int count, const float* x, int columns,
             float* out) {
    if (type == TensorType::f32) {
        for (int r = 0; r < count; ++r)
            out[r] = dot(reinterpret_cast<const float*>(rows + stride * r), x, columns);
        return;
    }
    float buffer[1024];
    for (int r = 0; r < count; ++r) {
        float sum = 0.0f;
        for (int start = 0; start < columns; start += 1024) {
            const int length = std::min(1024, columns - start);
            const std::size_t offset = rowBytes(type, start);
            portable::rowToFloat(type, rows + stride * r + offset, length, buffer);
            sum += dot(buffer, x + start, length);
        }
        out[r] = sum;
    }
}

void axpy(float a, const float* x, float* y, int count) {
    for (int i = 0; i < count; ++i)
        y[i] += a * x[i];
}

void add(float* y, const float* x, int count) {
    for (int i = 0; i < count; ++i)
        y[i] += x[i];
}

void layerNorm(const float* x, int count, const float* gain, const float* bias, float* out) {
    double mean = 0.0;
    for (int i = 0; i < count; ++i)
        mean += x[i];
    mean /= count;
    double variance = 0.0;
    for (int i = 0; i < count; ++i)
        variance += (x[i] - mean) * (x[i] - mean);
    variance /= count;
    const float inverse = static_cast<float>(1.0 / std::sqrt(variance + 1e-5));
    const float center = static_cast<float>(mean);
    for (int i = 0; i < count; ++i)
        out[i] = (x[i] - center) * inverse * gain[i] + bias[i];
}

void gelu(float* x, int count) {
    for (int i = 0; i < count; ++i)
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * 0.70710678118654752f));
}

void softmax(float* x, int count) {
    const float top = *std::max_element(x, x + count);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        x[i] = std::exp(x[i] - top);
        sum += x[i];
    }
    const float inverse = 1.0f / sum;
    for (int i = 0; i < count; ++i)
        x[i] *= inverse;
}

void halvesFromFloats(const float* x, int count, std::uint16_t* out) {
    for (int i = 0; i < count; ++i)
        out[i] = floatToHalf(x[i]);
}

void attentionScores(const float* query, const std::uint16_t* keys, std::size_t stride, int count, int depth,
                     float scale, float* scores) {
    for (int j = 0; j < count; ++j) {
        const std::uint16_t* key = keys + stride * static_cast<std::size_t>(j);
        float sum = 0.0f;
        for (int c = 0; c < depth; ++c)
            sum += query[c] * halfToFloat(key[c]);
        scores[j] = scale * sum;
    }
}

void attentionValues(const float* weights, const std::uint16_t* values, std::size_t stride, int count, int depth,
                     float* out) {
    std::fill_n(out, depth, 0.0f);
    for (int j = 0; j < count; ++j) {
        const std::uint16_t* value = values + stride * static_cast<std::size_t>(j);
        for (int c = 0; c < depth; ++c)
            out[c] += weights[j] * halfToFloat(value[c]);
    }
}

float maximum(const float* x, int count) {
    float largest = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, x[i]);
    return largest;
}

double sumOfExponentials(const float* x, int count, float shift) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::exp(static_cast<double>(x[i] - shift));
    return sum;
}

} // namespace portable

namespace {

// ---- vectorised forms ---------------------------------------------------------------------

#if defined(__x86_64__)
namespace vector {

TOVRIN_VECTOR inline float horizontalSum(__m256 v) {
    const __m128 low = _mm256_castps256_ps128(v);
    const __m128 high = _mm256_extractf128_ps(v, 1);
    __m128 sum = _mm_add_ps(low, high);
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_movehdup_ps(sum));
    return _mm_cvtss_f32(sum);
}

TOVRIN_VECTOR inline float horizontalMax(__m256 v) {
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_movehdup_ps(m));
    return _mm_cvtss_f32(m);
}

// e^x to about two units in the last place, for x in the float range (results below about
// 1e-38 are clamped there, never zero).
TOVRIN_VECTOR inline __m256 exp(__m256 x) {
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.33f)), _mm256_set1_ps(88.37f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(exponent));
}

// 32 signed values of one q5_0 block.
TOVRIN_VECTOR inline __m256i q5Values(const std::byte* block) {
    std::uint32_t high;
    std::memcpy(&high, block + 2, sizeof high);
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 6));
    const __m128i nibble = _mm_set1_epi8(0x0f);
    const __m128i low = _mm_and_si128(packed, nibble);
    const __m128i upper = _mm_and_si128(_mm_srli_epi16(packed, 4), nibble);
    const __m256i values = _mm256_set_m128i(upper, low);
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(high)),
                                               _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                                                2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    const __m256i withHigh = _mm256_or_si256(values, _mm256_and_si256(set, _mm256_set1_epi8(0x10)));
    return _mm256_sub_epi8(withHigh, _mm256_set1_epi8(16));
}

// The four groups of eight bytes of a vector as floats.
TOVRIN_VECTOR inline void bytesToFloats(__m256i bytes, __m256 out[4]) {
    const __m128i low = _mm256_castsi256_si128(bytes);
    const __m128i high = _mm256_extracti128_si256(bytes, 1);
    out[0] = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(low));
    out[1] = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_srli_si128(low, 8)));
    out[2] = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(high));
    out[3] = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_srli_si128(high, 8)));
}

TOVRIN_VECTOR void rowToFloat(TensorType type, const std::byte* row, int columns, float* out) {
    switch (type) {
    case TensorType::f32: std::memcpy(out, row, sizeof(float) * static_cast<std::size_t>(columns)); return;
    case TensorType::f16: {
        int i = 0;
        for (; i + 8 <= columns; i += 8) {
            _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i))));
        }
        for (; i < columns; ++i)
            out[i] = halfToFloat(loadHalf(row + 2 * i));
        return;
    }
    case TensorType::q8_0:
        for (int block = 0; block < columns / 32; ++block) {
            const std::byte* start = row + block * 34;
            const __m256 scale = _mm256_set1_ps(halfToFloat(loadHalf(start)));
            __m256 values[4];
            bytesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + 2)), values);
            for (int part = 0; part < 4; ++part)
                _mm256_storeu_ps(out + block * 32 + part * 8, _mm256_mul_ps(scale, values[part]));
        }
        return;
    case TensorType::q5_0:
        for (int block = 0; block < columns / 32; ++block) {
            const std::byte* start = row + block * 22;
            const __m256 scale = _mm256_set1_ps(halfToFloat(loadHalf(start)));
            __m256 values[4];
            bytesToFloats(q5Values(start), values);
            for (int part = 0; part < 4; ++part)
                _mm256_storeu_ps(out + block * 32 + part * 8, _mm256_mul_ps(scale, values[part]));
        }
        return;
    }
}

TOVRIN_VECTOR float dot(const float* a, const float* b, int count) {
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
        s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), s1);
        s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16), s2);
        s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24), s3);
    }
    for (; i + 8 <= count; i += 8)
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

TOVRIN_VECTOR float dotHalf(const std::byte* row, const float* x, int columns) {
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 32 <= columns; i += 32) {
        const __m128i* p = reinterpret_cast<const __m128i*>(row + 2 * i);
        s0 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(p)), _mm256_loadu_ps(x + i), s0);
        s1 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(p + 1)), _mm256_loadu_ps(x + i + 8), s1);
        s2 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(p + 2)), _mm256_loadu_ps(x + i + 16), s2);
        s3 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(p + 3)), _mm256_loadu_ps(x + i + 24), s3);
    }
    for (; i + 8 <= columns; i += 8) {
        s0 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i))),
                             _mm256_loadu_ps(x + i), s0);
    }
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
    for (; i < columns; ++i)
        sum += halfToFloat(loadHalf(row + 2 * i)) * x[i];
    return sum;
}

// A row of 32-value blocks, each a half-precision scale and its quantised values: 34 bytes
// for q8_0 (a byte a value), 22 for q5_0 (half a byte a value and a 32-bit word of fifth bits).
template <TensorType type>
TOVRIN_VECTOR float dotBlocks(const std::byte* row, const float* x, int columns) {
    static_assert(type == TensorType::q8_0 || type == TensorType::q5_0);
    constexpr int blockBytes = type == TensorType::q8_0 ? 34 : 22;
    __m256 total = _mm256_setzero_ps();
    for (int block = 0; block < columns / 32; ++block) {
        const std::byte* start = row + block * blockBytes;
        __m256 values[4];
        if constexpr (type == TensorType::q8_0) {
            bytesToFloats(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + 2)), values);
        } else {
            bytesToFloats(q5Values(start), values);
        }
        const float* xs = x + block * 32;
        __m256 sum = _mm256_mul_ps(values[0], _mm256_loadu_ps(xs));
        sum = _mm256_fmadd_ps(values[1], _mm256_loadu_ps(xs + 8), sum);
        sum = _mm256_fmadd_ps(values[2], _mm256_loadu_ps(xs + 16), sum);
        sum = _mm256_fmadd_ps(values[3], _mm256_loadu_ps(xs + 24), sum);
        total = _mm256_fmadd_ps(_mm256_set1_ps(halfToFloat(loadHalf(start))), sum, total);
    }
    return horizontalSum(total);
}

TOVRIN_VECTOR void dotRows(TensorType type, const std::byte* rows, std::size_t stride, int count, const float* x,
                           int columns, float* out) {
    switch (type) {
    case TensorType::f32:
        for (int r = 0; r < count; ++r)
            out[r] = dot(reinterpret_cast<const float*>(rows + stride * r), x, columns);
        return;
    case TensorType::f16:
        for (int r = 0; r < count; ++r)
            out[r] = dotHalf(rows + stride * r, x, columns);
        return;
    case TensorType::q8_0:
        for (int r = 0; r < count; ++r)
            out[r] = dotBlocks<TensorType::q8_0>(rows + stride * r, x, columns);
        return;
    case TensorType::q5_0:
        for (int r = 0; r < count; ++r)
            out[r] = dotBlocks<TensorType::q5_0>(rows + stride * r, x, columns);
        return;
    }
}

TOVRIN_VECTOR void axpy(float a, const float* x, float* y, int count) {
    const __m256 scale = _mm256_set1_ps(a);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(scale, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < count; ++i)
        y[i] += a * x[i];
}

TOVRIN_VECTOR void add(float* y, const float* x, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_loadu_ps(y + i), _mm256_loadu_ps(x + i)));
    for (; i < count; ++i)
        y[i] += x[i];
}

TOVRIN_VECTOR void layerNorm(const float* x, int count, const float* gain, const float* bias, float* out) {
    __m256 sum = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= count; i += 8)
        sum = _mm256_add_ps(sum, _mm256_loadu_ps(x + i));
    float total = horizontalSum(sum);
    for (; i < count; ++i)
        total += x[i];
    const float mean = total / static_cast<float>(count);
    const __m256 center = _mm256_set1_ps(mean);
    __m256 squares = _mm256_setzero_ps();
    for (i = 0; i + 8 <= count; i += 8) {
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(x + i), center);
        squares = _mm256_fmadd_ps(d, d, squares);
    }
    float variance = horizontalSum(squares);
    for (; i < count; ++i)
        variance += (x[i] - mean) * (x[i] - mean);
    variance /= static_cast<float>(count);
    const float inverse = 1.0f / std::sqrt(variance + 1e-5f);
    const __m256 scale = _mm256_set1_ps(inverse);
    for (i = 0; i + 8 <= count; i += 8) {
        const __m256 normal = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(x + i), center), scale);
        _mm256_storeu_ps(out + i, _mm256_fmadd_ps(normal, _mm256_loadu_ps(gain + i), _mm256_loadu_ps(bias + i)));
    }
    for (; i < count; ++i)
        out[i] = (x[i] - mean) * inverse * gain[i] + bias[i];
}

// x * Phi(x) with Phi from the complementary error function of Abramowitz and Stegun 7.1.26
// (absolute error below 1.5e-7), evaluated on |x| so that both tails keep their precision.
TOVRIN_VECTOR inline __m256 gelu(__m256 x) {
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    const __m256 z = _mm256_mul_ps(_mm256_andnot_ps(signMask, x), _mm256_set1_ps(0.70710678118654752f));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 t = _mm256_div_ps(one, _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), z, one));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    p = _mm256_mul_ps(p, t);
    const __m256 tail = _mm256_mul_ps(_mm256_set1_ps(0.5f),
                                      _mm256_mul_ps(p, exp(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(z, z)))));
    const __m256 negative = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 phi = _mm256_blendv_ps(_mm256_sub_ps(one, tail), tail, negative);
    return _mm256_mul_ps(x, phi);
}

TOVRIN_VECTOR void gelu(float* x, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(x + i, gelu(_mm256_loadu_ps(x + i)));
    if (i < count) {
        float rest[8] = {};
        std::memcpy(rest, x + i, sizeof(float) * static_cast<std::size_t>(count - i));
        _mm256_storeu_ps(rest, gelu(_mm256_loadu_ps(rest)));
        std::memcpy(x + i, rest, sizeof(float) * static_cast<std::size_t>(count - i));
    }
}

TOVRIN_VECTOR float maximum(const float* x, int count) {
    __m256 top = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    int i = 0;
    for (; i + 8 <= count; i += 8)
        top = _mm256_max_ps(top, _mm256_loadu_ps(x + i));
    float largest = horizontalMax(top);
    for (; i < count; ++i)
        largest = std::max(largest, x[i]);
    return largest;
}

TOVRIN_VECTOR void softmax(float* x, int count) {
    const float largest = maximum(x, count);
    const __m256 shift = _mm256_set1_ps(largest);
    __m256 sum = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 e = exp(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift));
        _mm256_storeu_ps(x + i, e);
        sum = _mm256_add_ps(sum, e);
    }
    float total = horizontalSum(sum);
    for (; i < count; ++i) {
        x[i] = std::exp(x[i] - largest);
        total += x[i];
    }
    const __m256 inverse = _mm256_set1_ps(1.0f / total);
    for (i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), inverse));
    for (; i < count; ++i)
        x[i] *= 1.0f / total;
}

// The exponentials in float, eight at a time, and their sum in double, so that tens of
// thousands of terms lose nothing to the sum.
TOVRIN_VECTOR double sumOfExponentials(const float* x, int count, float shift) {
    const __m256 offset = _mm256_set1_ps(shift);
    const __m256 nothing = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    __m256d low = _mm256_setzero_pd();
    __m256d high = _mm256_setzero_pd();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 values = _mm256_loadu_ps(x + i);
        // exp clamps tiny results above zero; a suppressed value must add exactly nothing.
        const __m256 present = _mm256_cmp_ps(values, nothing, _CMP_NEQ_OQ);
        const __m256 e = _mm256_and_ps(exp(_mm256_sub_ps(values, offset)), present);
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(e)));
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(e, 1)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_add_pd(low, high));
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i)
        sum += std::exp(static_cast<double>(x[i] - shift));
    return sum;
}

// Eight halves as floats.
TOVRIN_VECTOR inline __m256 loadHalves(const std::uint16_t* halves) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves)));
}

TOVRIN_VECTOR void halvesFromFloats(const float* x, int count, std::uint16_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(x + i), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    }
    for (; i < count; ++i)
        out[i] = floatToHalf(x[i]);
}

// Whisper's heads are 64 wide: the query and the running sums stay in registers, and each key
// or value row is two cache lines of halves.
TOVRIN_VECTOR void attentionScores(const float* query, const std::uint16_t* keys, std::size_t stride, int count,
                                   int depth, float scale, float* scores) {
    if (depth != 64) {
        for (int j = 0; j < count; ++j) {
            const auto* key = reinterpret_cast<const std::byte*>(keys + stride * static_cast<std::size_t>(j));
            scores[j] = scale * dotHalf(key, query, depth);
        }
        return;
    }
    __m256 q[8];
    for (int c = 0; c < 8; ++c)
        q[c] = _mm256_mul_ps(_mm256_loadu_ps(query + 8 * c), _mm256_set1_ps(scale));
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const std::uint16_t* k0 = keys + stride * static_cast<std::size_t>(j);
        const std::uint16_t* k1 = k0 + stride;
        const std::uint16_t* k2 = k1 + stride;
        const std::uint16_t* k3 = k2 + stride;
        __m256 a0 = _mm256_mul_ps(q[0], loadHalves(k0));
        __m256 a1 = _mm256_mul_ps(q[0], loadHalves(k1));
        __m256 a2 = _mm256_mul_ps(q[0], loadHalves(k2));
        __m256 a3 = _mm256_mul_ps(q[0], loadHalves(k3));
        for (int c = 1; c < 8; ++c) {
            a0 = _mm256_fmadd_ps(q[c], loadHalves(k0 + 8 * c), a0);
            a1 = _mm256_fmadd_ps(q[c], loadHalves(k1 + 8 * c), a1);
            a2 = _mm256_fmadd_ps(q[c], loadHalves(k2 + 8 * c), a2);
            a3 = _mm256_fmadd_ps(q[c], loadHalves(k3 + 8 * c), a3);
        }
        // Four horizontal sums at once.
        const __m256 s01 = _mm256_hadd_ps(a0, a1);
        const __m256 s23 = _mm256_hadd_ps(a2, a3);
        const __m256 s = _mm256_hadd_ps(s01, s23);
        const __m128 sum = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
        _mm_storeu_ps(scores + j, sum);
    }
    for (; j < count; ++j) {
        const std::uint16_t* k = keys + stride * static_cast<std::size_t>(j);
        __m256 a = _mm256_mul_ps(q[0], loadHalves(k));
        for (int c = 1; c < 8; ++c)
            a = _mm256_fmadd_ps(q[c], loadHalves(k + 8 * c), a);
        scores[j] = horizontalSum(a);
    }
}

TOVRIN_VECTOR void attentionValues(const float* weights, const std::uint16_t* values, std::size_t stride, int count,
                                   int depth, float* out) {
    if (depth != 64) {
        std::fill_n(out, depth, 0.0f);
        for (int j = 0; j < count; ++j) {
            const std::uint16_t* value = values + stride * static_cast<std::size_t>(j);
            const __m256 w = _mm256_set1_ps(weights[j]);
            int c = 0;
            for (; c + 8 <= depth; c += 8)
                _mm256_storeu_ps(out + c, _mm256_fmadd_ps(w, loadHalves(value + c), _mm256_loadu_ps(out + c)));
            for (; c < depth; ++c)
                out[c] += weights[j] * halfToFloat(value[c]);
        }
        return;
    }
    __m256 a[8], b[8];
    for (int c = 0; c < 8; ++c)
        a[c] = b[c] = _mm256_setzero_ps();
    int j = 0;
    for (; j + 2 <= count; j += 2) {
        const std::uint16_t* v0 = values + stride * static_cast<std::size_t>(j);
        const std::uint16_t* v1 = v0 + stride;
        const __m256 w0 = _mm256_set1_ps(weights[j]);
        const __m256 w1 = _mm256_set1_ps(weights[j + 1]);
        for (int c = 0; c < 8; ++c) {
            a[c] = _mm256_fmadd_ps(w0, loadHalves(v0 + 8 * c), a[c]);
            b[c] = _mm256_fmadd_ps(w1, loadHalves(v1 + 8 * c), b[c]);
        }
    }
    for (; j < count; ++j) {
        const std::uint16_t* v = values + stride * static_cast<std::size_t>(j);
        const __m256 w = _mm256_set1_ps(weights[j]);
        for (int c = 0; c < 8; ++c)
            a[c] = _mm256_fmadd_ps(w, loadHalves(v + 8 * c), a[c]);
    }
    for (int c = 0; c < 8; ++c)
        _mm256_storeu_ps(out + 8 * c, _mm256_add_ps(a[c], b[c]));
}

} // namespace vector

bool detectVector() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
    // Not every compiler knows the name "f16c" for the check above; CPUID leaf 1 has it.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

const bool useVector = detectVector();
#else
constexpr bool useVector = false;
#endif

} // namespace

bool vectorised() {
    return useVector;
}

#if defined(__x86_64__)
#define TOVRIN_DISPATCH(call)                                                                                          \
    if (useVector) return vector::call;                                                                                \
    return portable::call
#else
#define TOVRIN_DISPATCH(call) return portable::call
#endif

void rowToFloat(TensorType type, const std::byte* row, int columns, float* out) {
    TOVRIN_DISPATCH(rowToFloat(type, row, columns, out));
}

void dotRows(TensorType type, const std::byte* rows, std::size_t stride, int count, const float* x, int columns,
             float* out) {
    TOVRIN_DISPATCH(dotRows(type, rows, stride, count, x, columns, out));
}

float dot(const float* a, const float* b, int count) {
    TOVRIN_DISPATCH(dot(a, b, count));
}

void axpy(float a, const float* x, float* y, int count) {
    TOVRIN_DISPATCH(axpy(a, x, y, count));
}

void add(float* y, const float* x, int count) {
    TOVRIN_DISPATCH(add(y, x, count));
}

void layerNorm(const float* x, int count, const float* gain, const float* bias, float* out) {
    TOVRIN_DISPATCH(layerNorm(x, count, gain, bias, out));
}

void gelu(float* x, int count) {
    TOVRIN_DISPATCH(gelu(x, count));
}

void softmax(float* x, int count) {
    TOVRIN_DISPATCH(softmax(x, count));
}

void halvesFromFloats(const float* x, int count, std::uint16_t* out) {
    TOVRIN_DISPATCH(halvesFromFloats(x, count, out));
}

void attentionScores(const float* query, const std::uint16_t* keys, std::size_t stride, int count, int depth,
                     float scale, float* scores) {
    TOVRIN_DISPATCH(attentionScores(query, keys, stride, count, depth, scale, scores));
}

void attentionValues(const float* weights, const std::uint16_t* values, std::size_t stride, int count, int depth,
                     float* out) {
    TOVRIN_DISPATCH(attentionValues(weights, values, stride, count, depth, out));
}

float maximum(const float* x, int count) {
    TOVRIN_DISPATCH(maximum(x, count));
}

double sumOfExponentials(const float* x, int count, float shift) {
    TOVRIN_DISPATCH(sumOfExponentials(x, count, shift));
}

int argmax(const float* x, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (x[i] > x[best]) best = i;
    }
    return best;
}

} // namespace tovrin::whisper::kernels
