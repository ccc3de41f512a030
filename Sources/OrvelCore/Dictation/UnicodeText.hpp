#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The Unicode rules the dictionary and the spacing of inserted text need, on UTF-8 texts:
// code points, white space, user-perceived characters (grapheme clusters) and case folding.
// Every function takes valid UTF-8 (invalid bytes count as U+FFFD).
namespace UnicodeText {

bool isValidUTF8(std::string_view bytes);

std::u32string codePoints(std::string_view text);
std::string utf8(std::u32string_view codePoints);

// Unicode white space, line breaks included.
bool isWhiteSpace(char32_t c);
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t c);

// The user-perceived characters of the text, in order.
std::vector<std::string> characters(std::string_view text);
std::size_t characterCount(std::string_view text);

// The text split at white space, the pieces joined with one space.
std::string normalizedWhiteSpace(std::string_view text);

// Equal when the texts are equal after Unicode case folding (no locale).
bool equalIgnoringCase(std::string_view left, std::string_view right);

// The number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view text);

} // namespace UnicodeText
} // namespace tovrin
