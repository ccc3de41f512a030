#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The Unicode text rules of the speaker labels, titles and tile names. Texts are UTF-8. A
// character is a user-perceived character (an extended grapheme cluster); white space is the
// space separators and the tab, line breaks are named separately; lower-casing and folding
// are the default Unicode mappings, the same in every locale. Pure and thread-safe.
namespace TextRules {

// The number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// The user-perceived characters in order.
std::vector<std::string> characters(std::string_view text);

// Lower case by the default Unicode mapping.
std::string lowercased(std::string_view text);

// Case- and diacritic-insensitive form: decomposed, marks removed, case folded, composed.
std::string folded(std::string_view text);

// Space separators and the tab.
bool isWhitespace(char32_t character);
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t character);
// General category L.
bool isLetter(char32_t character);
// Upper case by the Unicode character properties.
bool isUppercase(char32_t character);

// The text without white space (not line breaks) at either end.
std::string trimmedWhitespace(std::string_view text);

// The pieces between line breaks, empty pieces dropped.
std::vector<std::string> splitLines(std::string_view text);

// The runs of characters that are neither white space nor line breaks.
std::vector<std::string> words(std::string_view text);

// The pieces between `separator`, empty pieces kept.
std::vector<std::string> split(std::string_view text, char separator);

// The pieces joined with `separator`.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// The first code point of the text; U+0000 for an empty text.
char32_t firstCodePoint(std::string_view text);

// The code points of the text.
std::u32string codePoints(std::string_view text);

} // namespace TextRules
} // namespace tovrin
