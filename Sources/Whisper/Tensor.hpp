#pragma once

// Weight storage of a loaded model: the element types of the model file, conversion of half
// floats, and the matrices and vectors that the encoder and decoder read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tovrin::whisper {

// Element types of the model file, numbered as the file numbers them.
enum class TensorType : std::int32_t {
    f32 = 0,
    f16 = 1,
    q5_0 = 6, // blocks of 32: half scale, 32 high bits, 16 bytes of low nibbles
    q8_0 = 8, // blocks of 32: half scale, 32 signed bytes
};

// The element type for a number found in a file, or nullptr when the engine cannot read it.
const TensorType* tensorTypeFromFile(std::int32_t number);
std::string_view tensorTypeName(TensorType type);
std::string tensorTypeNameOfFile(std::int32_t number);

// Elements per block (1 for the plain types) and bytes per block.
int blockElements(TensorType type);
std::size_t blockBytes(TensorType type);

// Bytes of one row of `columns` elements; columns must be a multiple of the block size.
std::size_t rowBytes(TensorType type, std::int64_t columns);

float halfToFloat(std::uint16_t half);
std::uint16_t floatToHalf(float value);

// Converts one row of `columns` elements of any type to 32-bit floats.
void rowToFloat(TensorType type, const std::byte* row, int columns, float* out);

// A buffer of bytes aligned for vector loads, owned by one tensor.
class AlignedBytes {
public:
    AlignedBytes() = default;
    explicit AlignedBytes(std::size_t size);
    std::byte* data() { return m_data.get(); }
    const std::byte* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    struct Free {
        void operator()(std::byte* pointer) const;
    };
    std::unique_ptr<std::byte, Free> m_data;
    std::size_t m_size = 0;
};

// A weight matrix in the file's element type: `rows` output units of `columns` inputs each,
// row after row. Multiplying activations by it is the work of Matmul.
class Matrix {
public:
    Matrix() = default;
    Matrix(TensorType type, int rows, int columns);

    TensorType type() const { return m_type; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    std::size_t rowStride() const { return m_rowBytes; }
    std::byte* data() { return m_bytes.data(); }
    const std::byte* data() const { return m_bytes.data(); }
    std::size_t byteSize() const { return m_bytes.size(); }
    const std::byte* row(int index) const { return m_bytes.data() + m_rowBytes * static_cast<std::size_t>(index); }
    // The elements as floats, valid only for f32 matrices.
    const float* floats() const { return reinterpret_cast<const float*>(m_bytes.data()); }

    // Rows [begin, end) converted to floats, `columns` values per row.
    void rowsToFloat(int begin, int end, float* out) const;

    // A matrix made of the rows of the given matrices, one after the other; they must share the
    // type and the column count.
    static Matrix stack(std::span<const Matrix* const> parts);

private:
    TensorType m_type = TensorType::f32;
    int m_rows = 0;
    int m_columns = 0;
    std::size_t m_rowBytes = 0;
    AlignedBytes m_bytes;
};

} // namespace tovrin::whisper
