#pragma once

#include <unicode/uversion.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class UnicodeString;
U_NAMESPACE_END

namespace tovrin {

// The Unicode text rules that every area shares. Texts are UTF-8. White space is the space
// separators (general category Zs) and the tab; line breaks are U+000A to U+000D, U+0085 and
// the line and paragraph separators. A character is a user-perceived character (an extended
// grapheme cluster). Case mappings are the default Unicode ones, the same in every locale.
// Functions that return pieces of their text keep its bytes as they are; those that map
// characters read ill-formed bytes as U+FFFD. All functions are pure and thread-safe.
namespace Unicode {

// Conversions.
icu::UnicodeString toICU(std::string_view text);
std::string fromICU(const icu::UnicodeString& text);
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view text);
// The code points of the text.
std::u32string codePoints(std::string_view text);
// The UTF-8 text of the code points; a value that is no code point becomes U+FFFD.
std::string fromCodePoints(std::u32string_view codePoints);
// The first code point of the text; U+0000 for an empty text.
char32_t firstCodePoint(std::string_view text);

// UTF-8 itself.
// The length of the well-formed UTF-8 sequence at `offset` (1 to 4), or 0 when the bytes there
// are not one: a stray continuation byte, an overlong form, a surrogate, a cut sequence or a
// value above U+10FFFF.
std::size_t sequenceLength(std::string_view bytes, std::size_t offset);
bool isValidUTF8(std::string_view bytes);
// The bytes when they are well-formed UTF-8, else the empty text: how a tool's output that
// does not decode is read.
std::string decodedOrEmpty(std::string_view bytes);

// UTF-16 offsets, the offsets that regular expressions and the engines' citations count in.
std::size_t utf16Length(std::string_view text);
// The byte offset in `text` of the UTF-16 offset `utf16Offset` (the text's size past its end).
std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset);

// Kinds of characters.
// Space separators and the tab.
bool isWhitespace(char32_t character);
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t character);
// White space or a line break (the Unicode White_Space property).
bool isWhitespaceOrLineBreak(char32_t character);
// General category L.
bool isLetter(char32_t character);
// Upper case by the Unicode character properties.
bool isUppercase(char32_t character);
// A character with a numeric value (ASCII digits and the digits of every other script).
bool isNumber(char32_t character);

// Case, accents and normal forms.
std::string lowercased(std::string_view text);
// The form in which letter case and diacritics no longer matter ("Café", "CAFE" and "café"
// give the same text): decomposed, non-spacing marks removed, case folded ("ß" becomes
// "ss"), composed again.
std::string folded(std::string_view text);
// Lower case without accents: lower-cased, decomposed, non-spacing marks removed, composed
// again. Unlike `folded`, letters that only case folding changes stay ("ß" stays "ß").
std::string lowercasedWithoutDiacritics(std::string_view text);
// Equal after Unicode case folding, accents kept ("Word" and "WORD", not "Wörd").
bool equalIgnoringCase(std::string_view left, std::string_view right);
// Canonical composition, so canonically equivalent texts compare equal byte for byte.
std::string composed(std::string_view text);
// The first character upper-cased, the rest unchanged.
std::string capitalizedFirst(std::string_view text);
// Every word (a run after white space or a line break) with its first character upper-cased
// and the rest lower-cased, the way a title is written.
std::string capitalizedWords(std::string_view text);

// Characters.
std::size_t characterCount(std::string_view text);
// The characters in order.
std::vector<std::string> characters(std::string_view text);
// The first `count` characters.
std::string prefixCharacters(std::string_view text, std::size_t count);
// The text without its first `count` characters.
std::string droppingCharacters(std::string_view text, std::size_t count);

// Trimming.
// The text without white space (not line breaks) at either end.
std::string trimmedWhitespace(std::string_view text);
// The text without white space and line breaks at its start.
std::string trimmedLeadingWhitespaceAndLineBreaks(std::string_view text);
// The text without the given ASCII characters at either end.
std::string trimmedCharacters(std::string_view text, std::string_view characters);
// The leading run of white space.
std::string_view leadingWhitespace(std::string_view text);

// Pieces and words.
// The pieces between separators, empty pieces included; the whole text for an empty separator.
std::vector<std::string> split(std::string_view text, std::string_view separator);
// The pieces between separators that are not empty.
std::vector<std::string> nonEmptyPieces(std::string_view text, std::string_view separator);
// The pieces between line breaks, empty pieces dropped.
std::vector<std::string> splitLines(std::string_view text);
// The runs of characters that are neither white space nor line breaks.
std::vector<std::string> words(std::string_view text);
// The runs of characters that are not white space, joined with single spaces.
std::string collapsedWhitespace(std::string_view text);
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);
// Every occurrence of `target`, found left to right without overlaps, replaced.
std::string replacingAll(std::string_view text, std::string_view target, std::string_view replacement);
// The text with every control character (C0, DEL, C1), the bidirectional controls and the
// line and paragraph separators replaced by U+FFFD, so that text from elsewhere printed on a
// terminal stays on its line, reads in its own order and cannot drive the terminal.
std::string printable(std::string_view text);
// The text without the embedding, override and isolate controls (U+202A to U+202E, U+2066 to
// U+2069), for a name or text from elsewhere that a window shows: an override would have it
// read backwards ("gnp.exe" shown as "exe.png"), and an unclosed one carries on into the text
// after it. The marks (U+200E, U+200F, U+061C) stay: they steer only the neutral characters
// beside them, and right-to-left names need them. Bytes that are not UTF-8 pass unchanged.
std::string withoutDirectionControls(std::string_view text);
// A name or title from elsewhere as a window shows it: without the direction controls (as
// above), with each line or paragraph separator (U+2028, U+2029) turned into a space, so that
// the rest of a title is not hidden on a line of its own, and without the characters that show
// nothing yet make two names that read the same differ: the zero-width space, the word joiner
// and the invisible operators (U+2060 to U+2064), the deprecated format controls (U+206A to
// U+206F), the byte-order mark, the soft hyphen, the Mongolian vowel separator and the tag
// characters (U+E0000 to U+E007F). The zero-width non-joiner and joiner stay only where they
// change what is drawn: after a virama, the non-joiner between letters that would join (Arabic,
// Persian), and the joiner between two pictures of an emoji sequence. Bytes that are not UTF-8
// pass unchanged.
std::string withoutHiddenCharacters(std::string_view text);

} // namespace Unicode
} // namespace tovrin
