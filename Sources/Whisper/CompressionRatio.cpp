#include "Whisper/CompressionRatio.hpp"

#include <zlib.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrin::whisper {

std::size_t deflatedSize(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> output(size);
    const int status = compress2(output.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                                 static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK)
        throw std::runtime_error("zlib cannot compress the text (status " + std::to_string(status) + ")");
    return static_cast<std::size_t>(size);
}

double compressionRatio(std::string_view text) {
    if (text.empty()) return 0.0;
    return static_cast<double>(text.size()) / static_cast<double>(deflatedSize(text));
}

} // namespace tovrin::whisper
