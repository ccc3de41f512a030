// The vectorised inner loops against plain formulas, for every element type, and the half and
// quantised encodings against their definitions.

#include "Whisper/Kernels.hpp"
#include "Whisper/ModelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tovrin::whisper::test {
namespace {

std::vector<float> randomValues(std::size_t count, unsigned seed, float scale = 1.0f) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, scale);
    std::vector<float> values(count);
    for (float& value : values)
        value = normal(random);
    return values;
}

TEST(Kernels, dotRowsMatchesTheDequantisedRowsForEveryType) {
    constexpr int rows = 7;
    constexpr int columns = 96 + 32; // whole blocks, and more than one group of 32 lanes
    const std::vector<float> values = randomValues(rows * columns, 1);
    const std::vector<float> x = randomValues(columns, 2);
    for (TensorType type : {TensorType::f32, TensorType::f16, TensorType::q8_0, TensorType::q5_0}) {
        SCOPED_TRACE(std::string(tensorTypeName(type)));
        const std::vector<std::byte> encoded = encodeElements(type, values, columns);
        ASSERT_EQ(encoded.size(), rowBytes(type, columns) * rows);
        std::vector<float> out(rows);
        kernels::dotRows(type, encoded.data(), rowBytes(type, columns), rows, x.data(), columns, out.data());
        for (int r = 0; r < rows; ++r) {
            std::vector<float> row(columns);
            rowToFloat(type, encoded.data() + rowBytes(type, columns) * r, columns, row.data());
            double expected = 0.0, original = 0.0;
            for (int c = 0; c < columns; ++c) {
                expected += static_cast<double>(row[c]) * x[c];
                original += static_cast<double>(values[r * columns + c]) * x[c];
            }
            EXPECT_NEAR(out[r], expected, 1e-4);
            // The encoding itself stays close to the values it encodes.
            const double allowed = type == TensorType::f32    ? 1e-4
                                   : type == TensorType::f16  ? 0.05
                                   : type == TensorType::q8_0 ? 0.3
                                                              : 1.5;
            EXPECT_NEAR(expected, original, allowed);
        }
    }
}

TEST(Kernels, halfConversionRoundsAndKeepsSpecialValues) {
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {{0.0f, 0x0000},           {-0.0f, 0x8000},
                 {1.0f, 0x3c00},           {-2.5f, 0xc100},
                 {65504.0f, 0x7bff},       {1e6f, 0x7c00},
                 {5.96046448e-8f, 0x0001}, {std::numeric_limits<float>::infinity(), 0x7c00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(floatToHalf(c.value), c.half);
        if (c.half != 0x7c00 || std::isinf(c.value)) {
            EXPECT_EQ(halfToFloat(c.half), c.value);
        }
    }
    EXPECT_TRUE(std::isnan(halfToFloat(0x7e00)));
    // Every half survives the trip to float and back.
    for (std::uint32_t half = 0; half < 0x10000; ++half) {
        if ((half & 0x7c00) == 0x7c00 && (half & 0x3ff) != 0) continue; // NaNs
        ASSERT_EQ(floatToHalf(halfToFloat(static_cast<std::uint16_t>(half))), half);
    }
}

TEST(Kernels, normGeluAndSoftmaxMatchTheirFormulas) {
    const int count = 77; // not a multiple of the vector width
    const std::vector<float> x = randomValues(count, 3, 3.0f);
    const std::vector<float> gain = randomValues(count, 4);
    const std::vector<float> bias = randomValues(count, 5);

    std::vector<float> normed(count);
    kernels::layerNorm(x.data(), count, gain.data(), bias.data(), normed.data());
    double mean = 0.0, variance = 0.0;
    for (float v : x)
        mean += v;
    mean /= count;
    for (float v : x)
        variance += (v - mean) * (v - mean);
    variance /= count;
    for (int i = 0; i < count; ++i) {
        EXPECT_NEAR(normed[i], (x[i] - mean) / std::sqrt(variance + 1e-5) * gain[i] + bias[i], 1e-5);
    }

    std::vector<float> gelu = x;
    kernels::gelu(gelu.data(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(gelu[i], 0.5 * x[i] * (1.0 + std::erf(x[i] / std::sqrt(2.0))), 2e-6);

    std::vector<float> soft = x;
    kernels::softmax(soft.data(), count);
    double total = 0.0, top = *std::max_element(x.begin(), x.end());
    for (float v : x)
        total += std::exp(v - top);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(soft[i], std::exp(x[i] - top) / total, 1e-6);
}

// The sampler's log-sum-exp over a vocabulary-sized row where suppressed tokens are -infinity:
// both forms keep the log-probabilities to well within 1e-5 of a double sum.
TEST(Kernels, maximumAndSumOfExponentialsMatchADoubleSumAndIgnoreSuppressedValues) {
    constexpr float none = -std::numeric_limits<float>::infinity();
    const int count = 51865; // Whisper's vocabulary: not a multiple of the vector width
    std::vector<float> x = randomValues(count, 14, 4.0f);
    for (int i = 0; i < count; i += 3)
        x[i] = none;
    x[count - 1] = 30.0f; // the largest sits in the scalar tail
    double expected = 0.0;
    for (float value : x)
        expected += std::exp(static_cast<double>(value) - 30.0);
    using Maximum = float (*)(const float*, int);
    using Sum = double (*)(const float*, int, float);
    const std::pair<Maximum, Sum> forms[] = {{kernels::maximum, kernels::sumOfExponentials},
                                             {kernels::portable::maximum, kernels::portable::sumOfExponentials}};
    for (const auto& [maximum, sum] : forms) {
        EXPECT_EQ(maximum(x.data(), count), 30.0f);
        EXPECT_NEAR(std::log(sum(x.data(), count, 30.0f)), std::log(expected), 1e-6);
        const std::vector<float> suppressed(19, none);
        EXPECT_EQ(sum(suppressed.data(), 19, 0.0f), 0.0) << "suppressed values add nothing";
        EXPECT_EQ(maximum(suppressed.data(), 0), none);
    }
}

std::vector<std::uint16_t> halves(const std::vector<float>& values) {
    std::vector<std::uint16_t> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = floatToHalf(values[i]);
    return out;
}

// The decoder's caches are halves: attention reads them as the floats they stand for.
TEST(Kernels, attentionOverManyHalfKeysMatchesTheDefinition) {
    using Scores = void (*)(const float*, const std::uint16_t*, std::size_t, int, int, float, float*);
    using Values = void (*)(const float*, const std::uint16_t*, std::size_t, int, int, float*);
    const std::pair<Scores, Values> forms[] = {{kernels::attentionScores, kernels::attentionValues},
                                               {kernels::portable::attentionScores,
                                                kernels::portable::attentionValues}};
    for (const auto& [attentionScores, attentionValues] : forms) {
        for (int depth : {64, 24}) { // Whisper's head width, and another
            SCOPED_TRACE(depth);
            const int count = 37;
            const std::size_t stride = 3 * static_cast<std::size_t>(depth);
            const std::vector<float> query = randomValues(depth, 6);
            const std::vector<std::uint16_t> keys = halves(randomValues(count * stride, 7));
            std::vector<float> scores(count);
            attentionScores(query.data(), keys.data(), stride, count, depth, 0.125f, scores.data());
            for (int j = 0; j < count; ++j) {
                double expected = 0.0;
                for (int c = 0; c < depth; ++c)
                    expected += query[c] * static_cast<double>(halfToFloat(keys[j * stride + c]));
                EXPECT_NEAR(scores[j], 0.125 * expected, 1e-5);
            }
            std::vector<float> out(depth);
            attentionValues(scores.data(), keys.data() + depth, stride, count, depth, out.data());
            for (int c = 0; c < depth; ++c) {
                double expected = 0.0;
                for (int j = 0; j < count; ++j)
                    expected += scores[j] * static_cast<double>(halfToFloat(keys[j * stride + depth + c]));
                EXPECT_NEAR(out[c], expected, 1e-4);
            }
        }
    }
}

// Both forms round as floatToHalf does: to nearest with ties to even, through the subnormal
// halves, and past the largest half to infinity.
TEST(Kernels, halvesFromFloatsRoundAsFloatToHalf) {
    std::vector<float> values = randomValues(203, 14, 3.0f); // not a whole number of vectors
    const float smallest = std::ldexp(1.0f, -24);            // the smallest subnormal half
    for (float value : {0.0f, -0.0f, 1.0f + std::ldexp(1.0f, -11), 1.0f + 3 * std::ldexp(1.0f, -11), smallest,
                        smallest / 2, 3 * smallest / 2, 5e-5f, -6.1e-5f, 65504.0f, 65519.0f, 65520.0f, -1e6f,
                        std::numeric_limits<float>::infinity()})
        values.insert(values.begin(), value);
    std::vector<std::uint16_t> expected(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        expected[i] = floatToHalf(values[i]);
    for (const auto form : {kernels::halvesFromFloats, kernels::portable::halvesFromFloats}) {
        std::vector<std::uint16_t> out(values.size());
        form(values.data(), static_cast<int>(values.size()), out.data());
        EXPECT_EQ(out, expected);
    }
}

TEST(Kernels, portableAndVectorisedFormsAgree) {
    if (!kernels::vectorised()) GTEST_SKIP() << "skipped: this processor runs the portable forms only";
    const int count = 200;
    const std::vector<float> x = randomValues(count, 8, 2.0f);
    const std::vector<float> y = randomValues(count, 9);
    EXPECT_NEAR(kernels::dot(x.data(), y.data(), count), kernels::portable::dot(x.data(), y.data(), count), 1e-3);

    for (TensorType type : {TensorType::f32, TensorType::f16, TensorType::q8_0, TensorType::q5_0}) {
        SCOPED_TRACE(std::string(tensorTypeName(type)));
        const int columns = 192;
        const std::vector<float> values = randomValues(3 * columns, 10);
        const std::vector<std::byte> encoded = encodeElements(type, values, columns);
        std::vector<float> fast(columns), plain(columns);
        kernels::rowToFloat(type, encoded.data(), columns, fast.data());
        kernels::portable::rowToFloat(type, encoded.data(), columns, plain.data());
        EXPECT_EQ(fast, plain);
        std::vector<float> fastDots(3), plainDots(3);
        kernels::dotRows(type, encoded.data(), rowBytes(type, columns), 3, x.data(), columns, fastDots.data());
        kernels::portable::dotRows(type, encoded.data(), rowBytes(type, columns), 3, x.data(), columns,
                                   plainDots.data());
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(fastDots[r], plainDots[r], 1e-3);
    }

    std::vector<float> a = x, b = x;
    kernels::gelu(a.data(), count);
    kernels::portable::gelu(b.data(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(a[i], b[i], 2e-6);
    a = x;
    b = x;
    kernels::softmax(a.data(), count);
    kernels::portable::softmax(b.data(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-7);
    const std::vector<float> gain = randomValues(count, 11), bias = randomValues(count, 12);
    kernels::layerNorm(x.data(), count, gain.data(), bias.data(), a.data());
    kernels::portable::layerNorm(x.data(), count, gain.data(), bias.data(), b.data());
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5);

    const std::vector<std::uint16_t> keys = halves(randomValues(10 * 128, 13));
    std::vector<float> fastScores(10), plainScores(10), fastOut(64), plainOut(64);
    kernels::attentionScores(x.data(), keys.data(), 128, 10, 64, 0.125f, fastScores.data());
    kernels::portable::attentionScores(x.data(), keys.data(), 128, 10, 64, 0.125f, plainScores.data());
    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR(fastScores[j], plainScores[j], 1e-4);
    kernels::attentionValues(fastScores.data(), keys.data() + 64, 128, 10, 64, fastOut.data());
    kernels::portable::attentionValues(fastScores.data(), keys.data() + 64, 128, 10, 64, plainOut.data());
    for (int c = 0; c < 64; ++c)
        EXPECT_NEAR(fastOut[c], plainOut[c], 1e-4);
}

} // namespace
} // namespace tovrin::whisper::test
