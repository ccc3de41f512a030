#include "Whisper/Tensor.hpp"

#include "Whisper/Kernels.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace tovrin::whisper {

namespace {

constexpr TensorType knownTypes[] = {TensorType::f32, TensorType::f16, TensorType::q5_0, TensorType::q8_0};

} // namespace

const TensorType* tensorTypeFromFile(std::int32_t number) {
    for (const TensorType& type : knownTypes) {
        if (static_cast<std::int32_t>(type) == number) return &type;
    }
    return nullptr;
}

std::string_view tensorTypeName(TensorType type) {
    switch (type) {
    case TensorType::f32: return "f32";
    case TensorType::f16: return "f16";
    case TensorType::q5_0: return "q5_0";
    case TensorType::q8_0: return "q8_0";
    }
    return "unknown";
}

std::string tensorTypeNameOfFile(std::int32_t number) {
    if (const TensorType* type = tensorTypeFromFile(number)) return std::string(tensorTypeName(*type));
    // Names of the types the file format defines that this engine does not read.
    switch (number) {
    case 2: return "q4_0";
    case 3: return "q4_1";
    case 7: return "q5_1";
    case 9: return "q8_1";
    default: return "type " + std::to_string(number);
    }
}

int blockElements(TensorType type) {
    switch (type) {
    case TensorType::f32:
    case TensorType::f16: return 1;
    case TensorType::q5_0:
    case TensorType::q8_0: return 32;
    }
    return 1;
}

std::size_t blockBytes(TensorType type) {
    switch (type) {
    case TensorType::f32: return 4;
    case TensorType::f16: return 2;
    case TensorType::q5_0: return 2 + 4 + 16;
    case TensorType::q8_0: return 2 + 32;
    }
    return 4;
}

std::size_t rowBytes(TensorType type, std::int64_t columns) {
    return static_cast<std::size_t>(columns / blockElements(type)) * blockBytes(type);
}

float halfToFloat(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1fu;
    std::uint32_t mantissa = half & 0x3ffu;
    std::uint32_t bits = 0;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // Subnormal half: normalise it.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    } else {
        bits = sign;
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint16_t floatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t exponent = (bits >> 23) & 0xffu;
    std::uint32_t mantissa = bits & 0x7fffffu;
    if (exponent == 0xff) return static_cast<std::uint16_t>(sign | 0x7c00u | (mantissa ? 0x200u : 0u));
    const int halfExponent = static_cast<int>(exponent) - 127 + 15;
    if (halfExponent >= 0x1f) return static_cast<std::uint16_t>(sign | 0x7c00u);
    if (halfExponent <= 0) {
        if (halfExponent < -10) return static_cast<std::uint16_t>(sign);
        mantissa |= 0x800000u;
        const int shift = 14 - halfExponent;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half; // may carry into the exponent: correct
    return static_cast<std::uint16_t>(sign | half);
}

void rowToFloat(TensorType type, const std::byte* row, int columns, float* out) {
    kernels::rowToFloat(type, row, columns, out);
}

void AlignedBytes::Free::operator()(std::byte* pointer) const {
    std::free(pointer);
}

AlignedBytes::AlignedBytes(std::size_t size)
    : m_size(size) {
    const std::size_t rounded = (size + 63) / 64 * 64;
    void* pointer = std::aligned_alloc(64, rounded == 0 ? 64 : rounded);
    if (pointer == nullptr) throw std::bad_alloc();
    m_data.reset(static_cast<std::byte*>(pointer));
}

Matrix::Matrix(TensorType type, int rows, int columns)
    : m_type(type)
    , m_rows(rows)
    , m_columns(columns)
    , m_rowBytes(rowBytes(type, columns))
    , m_bytes(m_rowBytes * static_cast<std::size_t>(rows)) {}

void Matrix::rowsToFloat(int begin, int end, float* out) const {
    for (int index = begin; index < end; ++index) {
        kernels::rowToFloat(m_type, row(index), m_columns, out + static_cast<std::size_t>(index - begin) * m_columns);
    }
}

Matrix Matrix::stack(std::span<const Matrix* const> parts) {
    if (parts.empty()) return {};
    int rows = 0;
    for (const Matrix* part : parts) {
        if (part->type() != parts[0]->type() || part->columns() != parts[0]->columns()) {
            throw std::logic_error("Matrix::stack: parts differ in type or width");
        }
        rows += part->rows();
    }
    Matrix result(parts[0]->type(), rows, parts[0]->columns());
    std::byte* out = result.data();
    for (const Matrix* part : parts) {
        std::memcpy(out, part->data(), part->byteSize());
        out += part->byteSize();
    }
    return result;
}

} // namespace tovrin::whisper
