#pragma once

// Whisper's repetition test: the text's length in bytes over its zlib-compressed length at
// zlib's default level, the figure the decoding threshold is defined on.

#include <cstddef>
#include <string_view>

namespace tovrin::whisper {

// Bytes that zlib's compress2() at the default level produces for the text.
std::size_t deflatedSize(std::string_view text);

// text.size() / deflatedSize(text); 0 for empty text.
double compressionRatio(std::string_view text);

} // namespace tovrin::whisper
