#pragma once

// Whisper's repetition test: the text's length in bytes over its zlib-compressed length. The
// engine has no zlib, so the compressed length is worked out here: a DEFLATE parse like zlib's
// default level (hash chains, lazy matching, a 32 KiB window) and the size of its cheapest
// block coding (stored, fixed or dynamic Huffman codes), plus zlib's six bytes of framing.
// Tests hold it to zlib's own figures on sample texts.

#include <cstddef>
#include <string_view>

namespace tovrin::whisper {

// Bytes that zlib's compress() would produce for the text.
std::size_t deflatedSize(std::string_view text);

// text.size() / deflatedSize(text); 0 for empty text.
double compressionRatio(std::string_view text);

} // namespace tovrin::whisper
