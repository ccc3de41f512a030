#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// The bytes when they are well-formed UTF-8, else the empty text: how a tool's output that
// does not decode is read.
std::string decodedOrEmpty(std::string_view bytes);

} // namespace tovrin
