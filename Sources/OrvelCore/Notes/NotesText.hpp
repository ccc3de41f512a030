#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The text rules that the notes and transcript readers share. Texts are UTF-8. White space
// is the Unicode space separators and the tab; line breaks are named separately. A character
// is a user-perceived character (an extended grapheme cluster). Lower-casing is the default
// Unicode mapping, the same in every locale. All functions are pure and thread-safe.
namespace NotesText {

// Space separators (general category Zs) and the tab.
bool isWhitespace(char32_t character);
// White space, the line breaks U+000A to U+000D and U+0085, and the line and paragraph separators.
bool isWhitespaceOrNewline(char32_t character);
// A character with a numeric value (ASCII digits and the digits of every other script).
bool isNumber(char32_t character);

std::string trimWhitespace(std::string_view text);
std::string trimWhitespaceAndNewlines(std::string_view text);
std::string trimLeadingWhitespaceAndNewlines(std::string_view text);
// Trims the given ASCII characters from both ends.
std::string trimCharacters(std::string_view text, std::string_view characters);
// The leading run of white space.
std::string_view leadingWhitespace(std::string_view text);

std::string lowercased(std::string_view text);
// Case- and diacritic-insensitive folding: lower case without accents, composed.
std::string folded(std::string_view text);
// Canonical composition, so canonically equivalent texts compare equal byte for byte.
std::string composed(std::string_view text);

std::size_t characterCount(std::string_view text);
// The first `count` characters.
std::string prefixCharacters(std::string_view text, std::size_t count);
// The text without its first `count` characters.
std::string droppingCharacters(std::string_view text, std::size_t count);

std::size_t utf16Length(std::string_view text);
std::u16string toUTF16(std::string_view text);
std::string toUTF8(std::u16string_view text);
// The byte offset in `text` of the UTF-16 offset `utf16Offset` (the text's size past its end).
std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset);

// The pieces between separators, empty pieces included.
std::vector<std::string> split(std::string_view text, std::string_view separator);
// The runs of characters that are neither white space nor line breaks.
std::vector<std::string> words(std::string_view text);
// The runs of characters that are not white space, joined with single spaces.
std::string collapsedWhitespace(std::string_view text);
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// Every occurrence of `target`, found left to right without overlaps, replaced.
std::string replacingAll(std::string_view text, std::string_view target, std::string_view replacement);

} // namespace NotesText
} // namespace tovrin
