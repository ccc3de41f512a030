#include "OrvelCore/Foundation/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

#include "OrvelCore/Foundation/ByteScan.hpp"

namespace tovrin::Unicode {
namespace {

// Decodes the code point at `offset`, moving `offset` past it; ill-formed bytes give U+FFFD.
char32_t next(std::string_view text, std::size_t& offset) {
    UChar32 character = 0;
    int32_t index = static_cast<int32_t>(offset);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), character);
    offset = static_cast<std::size_t>(index);
    return character < 0 ? U'\uFFFD' : static_cast<char32_t>(character);
}

// Decodes the code point that ends at `offset`, moving `offset` back to its start.
char32_t previous(std::string_view text, std::size_t& offset) {
    UChar32 character = 0;
    int32_t index = static_cast<int32_t>(offset);
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, index, character);
    offset = static_cast<std::size_t>(index);
    return character < 0 ? U'\uFFFD' : static_cast<char32_t>(character);
}

// The byte offset after the leading run of code points that `isTrimmed` accepts.
template <class Predicate>
std::size_t leadingEnd(std::string_view text, Predicate isTrimmed) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t after = start;
        if (!isTrimmed(next(text, after))) break;
        start = after;
    }
    return start;
}

template <class Predicate>
std::string trimmedIf(std::string_view text, Predicate isTrimmed) {
    const std::size_t start = leadingEnd(text, isTrimmed);
    std::size_t end = text.size();
    while (end > start) {
        std::size_t before = end;
        if (!isTrimmed(previous(text, before))) break;
        end = before;
    }
    return std::string(text.substr(start, end - start));
}

// The runs of code points between those that `isSeparator` accepts, as the bytes of the text.
template <class Predicate>
std::vector<std::string> runsOutside(std::string_view text, Predicate isSeparator) {
    std::vector<std::string> runs;
    std::string current;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t start = offset;
        if (isSeparator(next(text, offset))) {
            if (!current.empty()) runs.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.append(text.substr(start, offset - start));
    }
    if (!current.empty()) runs.push_back(std::move(current));
    return runs;
}

// A grapheme iterator for this thread; making one is costly and they are not thread-safe.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// UTF-16 offsets of the character boundaries of `text`, starting with 0 and ending with its
// length. Without break data each code point stands for itself.
std::vector<int32_t> boundaries(const icu::UnicodeString& text) {
    std::vector<int32_t> result;
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1))
            result.push_back(index);
        if (result.empty() || result.back() != text.length()) result.push_back(text.length());
        return result;
    }
    iterator->setText(text);
    for (int32_t boundary = iterator->first(); boundary != icu::BreakIterator::DONE; boundary = iterator->next())
        result.push_back(boundary);
    return result;
}

bool isASCII(std::string_view text) {
    return ByteScan::find(text, 0, ByteScan::hasHighByte, [](unsigned char byte) { return byte >= 0x80; }) ==
           text.size();
}

// The text without its non-spacing marks.
icu::UnicodeString withoutMarks(const icu::UnicodeString& text) {
    icu::UnicodeString result;
    for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1)) {
        const UChar32 character = text.char32At(index);
        if (u_charType(character) != U_NON_SPACING_MARK) result.append(character);
    }
    return result;
}

} // namespace

icu::UnicodeString toICU(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string fromICU(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::u16string toUTF16(std::string_view text) {
    const icu::UnicodeString unicode = toICU(text);
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::string fromUTF16(std::u16string_view text) {
    return fromICU(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    for (std::size_t offset = 0; offset < text.size();)
        result.push_back(next(text, offset));
    return result;
}

std::string fromCodePoints(std::u32string_view codePoints) {
    std::string result;
    result.reserve(codePoints.size());
    for (const char32_t character : codePoints) {
        uint8_t buffer[4];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, 4, static_cast<UChar32>(character), error);
        if (error) {
            result += "\xEF\xBF\xBD";
        } else {
            result.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
        }
    }
    return result;
}

char32_t firstCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t offset = 0;
    return next(text, offset);
}

std::size_t sequenceLength(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) return 0;
    const auto lead = static_cast<std::uint8_t>(bytes[offset]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t scalar = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
    } else {
        return 0;
    }
    if (offset + length > bytes.size()) return 0;
    for (std::size_t index = 1; index < length; ++index) {
        const auto continuation = static_cast<std::uint8_t>(bytes[offset + index]);
        if ((continuation & 0xC0) != 0x80) return 0;
        scalar = (scalar << 6) | (continuation & 0x3F);
    }
    const bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
    const bool surrogate = scalar >= 0xD800 && scalar <= 0xDFFF;
    if (overlong || surrogate || scalar > 0x10FFFF) return 0;
    return length;
}

bool isValidUTF8(std::string_view bytes) {
    for (std::size_t offset = 0; offset < bytes.size();) {
        // Runs of ASCII, most of most texts, go eight bytes at a time.
        if (offset + ByteScan::wordSize <= bytes.size() && !ByteScan::hasHighByte(ByteScan::load(bytes.data() + offset))) {
            offset += ByteScan::wordSize;
            continue;
        }
        const std::size_t length = sequenceLength(bytes, offset);
        if (length == 0) return false;
        offset += length;
    }
    return true;
}

std::string decodedOrEmpty(std::string_view bytes) {
    return isValidUTF8(bytes) ? std::string(bytes) : std::string();
}

std::size_t utf16Length(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t offset = 0; offset < text.size();)
        length += next(text, offset) > 0xFFFF ? 2 : 1;
    return length;
}

std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t offset = 0;
    while (offset < text.size() && units < utf16Offset)
        units += next(text, offset) > 0xFFFF ? 2 : 1;
    return offset;
}

bool isWhitespace(char32_t character) {
    return character == U'\t' || u_charType(static_cast<UChar32>(character)) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char32_t character) {
    return (character >= 0x0A && character <= 0x0D) || character == 0x85 || character == 0x2028 || character == 0x2029;
}

bool isWhitespaceOrLineBreak(char32_t character) {
    return isWhitespace(character) || isLineBreak(character);
}

bool isLetter(char32_t character) {
    return u_isalpha(static_cast<UChar32>(character)) != 0;
}

bool isUppercase(char32_t character) {
    return u_isUUppercase(static_cast<UChar32>(character)) != 0;
}

bool isNumber(char32_t character) {
    return u_getIntPropertyValue(static_cast<UChar32>(character), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        // The root locale lowers only "A" to "Z" in ASCII; ICU costs a round trip through UTF-16.
        std::string lowered(text);
        for (char& byte : lowered)
            if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
        return lowered;
    }
    icu::UnicodeString unicode = toICU(text);
    unicode.toLower(icu::Locale::getRoot());
    return fromICU(unicode);
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposing = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composing = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return lowercased(text);
    const icu::UnicodeString decomposed = decomposing->normalize(toICU(text), status);
    if (U_FAILURE(status)) return lowercased(text);
    icu::UnicodeString bare = withoutMarks(decomposed);
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString result = composing->normalize(bare, status);
    return U_SUCCESS(status) ? fromICU(result) : fromICU(bare);
}

std::string lowercasedWithoutDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposing = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composing = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return lowercased(text);
    icu::UnicodeString unicode = toICU(text);
    unicode.toLower(icu::Locale::getRoot());
    const icu::UnicodeString bare = withoutMarks(decomposing->normalize(unicode, status));
    const icu::UnicodeString result = composing->normalize(bare, status);
    return U_SUCCESS(status) ? fromICU(result) : fromICU(bare);
}

bool equalIgnoringCase(std::string_view left, std::string_view right) {
    return toICU(left).caseCompare(toICU(right), U_FOLD_CASE_DEFAULT) == 0;
}

std::string composed(std::string_view text) {
    if (isASCII(text)) return std::string(text); // ASCII is its own composed form
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composing = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString unicode = toICU(text);
    if (composing->isNormalized(unicode, status) && U_SUCCESS(status)) return std::string(text);
    status = U_ZERO_ERROR;
    const icu::UnicodeString result = composing->normalize(unicode, status);
    return U_FAILURE(status) ? std::string(text) : fromICU(result);
}

std::string capitalizedFirst(std::string_view text) {
    const icu::UnicodeString unicode = toICU(text);
    if (unicode.isEmpty()) return {};
    const int32_t firstEnd = unicode.moveIndex32(0, 1);
    icu::UnicodeString first = unicode.tempSubStringBetween(0, firstEnd);
    first.toUpper(icu::Locale::getRoot());
    return fromICU(first) + fromICU(unicode.tempSubStringBetween(firstEnd));
}

std::string capitalizedWords(std::string_view text) {
    const icu::UnicodeString unicode = toICU(text);
    icu::UnicodeString result;
    bool atWordStart = true;
    for (int32_t index = 0; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        const UChar32 character = unicode.char32At(index);
        if (u_isUWhiteSpace(character)) {
            result.append(character);
            atWordStart = true;
        } else {
            result.append(atWordStart ? u_toupper(character) : u_tolower(character));
            atWordStart = false;
        }
    }
    return fromICU(result);
}

std::size_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    return boundaries(toICU(text)).size() - 1;
}

std::vector<std::string> characters(std::string_view text) {
    const icu::UnicodeString unicode = toICU(text);
    const std::vector<int32_t> marks = boundaries(unicode);
    std::vector<std::string> result;
    for (std::size_t index = 1; index < marks.size(); ++index)
        result.push_back(fromICU(unicode.tempSubStringBetween(marks[index - 1], marks[index])));
    return result;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = toICU(text);
    const auto marks = boundaries(unicode);
    if (count + 1 >= marks.size()) return fromICU(unicode);
    return fromICU(icu::UnicodeString(unicode, 0, marks[count]));
}

std::string droppingCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = toICU(text);
    const auto marks = boundaries(unicode);
    if (count + 1 >= marks.size()) return {};
    return fromICU(icu::UnicodeString(unicode, marks[count]));
}

std::string trimmedWhitespace(std::string_view text) {
    return trimmedIf(text, isWhitespace);
}

std::string trimmedLeadingWhitespaceAndLineBreaks(std::string_view text) {
    return std::string(text.substr(leadingEnd(text, isWhitespaceOrLineBreak)));
}

std::string trimmedCharacters(std::string_view text, std::string_view characters) {
    const auto start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(characters);
    return std::string(text.substr(start, end - start + 1));
}

std::string_view leadingWhitespace(std::string_view text) {
    return text.substr(0, leadingEnd(text, isWhitespace));
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::vector<std::string> nonEmptyPieces(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    for (std::string& piece : split(text, separator)) {
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<std::string> splitLines(std::string_view text) {
    return runsOutside(text, isLineBreak);
}

std::vector<std::string> words(std::string_view text) {
    return runsOutside(text, isWhitespaceOrLineBreak);
}

std::string collapsedWhitespace(std::string_view text) {
    return joined(runsOutside(text, isWhitespace), " ");
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string result;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) result += separator;
        result += pieces[index];
    }
    return result;
}

std::string replacingAll(std::string_view text, std::string_view target, std::string_view replacement) {
    if (target.empty()) return std::string(text);
    std::string result;
    std::size_t start = 0;
    while (true) {
        const auto found = text.find(target, start);
        if (found == std::string_view::npos) break;
        result.append(text.substr(start, found - start));
        result.append(replacement);
        start = found + target.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string printable(std::string_view text) {
    std::u32string characters = codePoints(text);
    for (char32_t& character : characters) {
        const bool control = character < 0x20 || (character >= 0x7F && character <= 0x9F);
        // The bidirectional controls: they reorder what follows them on the line, so a name
        // could make the text after it read backwards.
        const bool bidi = character == 0x061C || character == 0x200E || character == 0x200F ||
                          (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
        if (control || bidi || character == 0x2028 || character == 0x2029) character = 0xFFFD;
    }
    return fromCodePoints(characters);
}

std::string withoutDirectionControls(std::string_view text) {
    // In UTF-8 the embedding and override controls are E2 80 AA to E2 80 AE, the isolates
    // E2 81 A6 to E2 81 A9; no other character's bytes hold those three in a row.
    const auto isControlAt = [&](std::size_t at) {
        if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2) return false;
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const auto third = static_cast<unsigned char>(text[at + 2]);
        return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
    };
    std::size_t next = text.find('\xE2');
    if (next == std::string_view::npos) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (; next != std::string_view::npos; next = text.find('\xE2', next + 1)) {
        if (!isControlAt(next)) continue;
        result.append(text.substr(start, next - start));
        start = next + 3;
        next += 2;
    }
    result.append(text.substr(start));
    return result;
}

namespace {

// A code point of a text, or a byte that starts no UTF-8 sequence (`character` 0xFFFFFFFF).
struct Unit {
    char32_t character;
    std::size_t start;
    std::size_t length;
};

constexpr char32_t notACharacter = 0xFFFFFFFF;

std::vector<Unit> units(std::string_view text) {
    std::vector<Unit> result;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = sequenceLength(text, offset);
        if (length == 0) {
            result.push_back({notACharacter, offset, 1});
            ++offset;
            continue;
        }
        std::size_t after = offset;
        result.push_back({next(text, after), offset, length});
        offset += length;
    }
    return result;
}

bool isDirectionControl(char32_t character) {
    return (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

// Characters that draw nothing and steer nothing a reader could see.
bool isInvisible(char32_t character) {
    return character == 0x00AD || character == 0x180E || character == 0x200B || character == 0xFEFF ||
           (character >= 0x2060 && character <= 0x2064) || (character >= 0x206A && character <= 0x206F) ||
           (character >= 0xE0000 && character <= 0xE007F);
}

bool hasProperty(char32_t character, UProperty property) {
    return character != notACharacter && u_hasBinaryProperty(static_cast<UChar32>(character), property);
}

UJoiningType joiningType(char32_t character) {
    if (character == notACharacter) return U_JT_NON_JOINING;
    return static_cast<UJoiningType>(u_getIntPropertyValue(static_cast<UChar32>(character), UCHAR_JOINING_TYPE));
}

bool isVirama(char32_t character) {
    return character != notACharacter && u_getCombiningClass(static_cast<UChar32>(character)) == 9;
}

// Whether the joiner or non-joiner at `index` changes how its neighbours are drawn.
bool joinerMatters(const std::vector<Unit>& text, std::size_t index) {
    const char32_t joiner = text[index].character;
    if (index == 0 || index + 1 >= text.size()) return false;
    if (isVirama(text[index - 1].character)) return true;
    if (joiner == 0x200D) {
        // Emoji sequences join pictures, each maybe with its presentation selector or skin tone.
        std::size_t before = index - 1;
        const auto isPictureTrail = [&](char32_t character) {
            return character == 0xFE0F || hasProperty(character, UCHAR_EMOJI_MODIFIER);
        };
        while (before > 0 && isPictureTrail(text[before].character))
            --before;
        return hasProperty(text[before].character, UCHAR_EXTENDED_PICTOGRAPHIC) &&
               hasProperty(text[index + 1].character, UCHAR_EXTENDED_PICTOGRAPHIC);
    }
    // The non-joiner keeps apart two letters that would join, marks between them aside.
    std::size_t before = index - 1;
    while (before > 0 && joiningType(text[before].character) == U_JT_TRANSPARENT) --before;
    std::size_t after = index + 1;
    while (after + 1 < text.size() && joiningType(text[after].character) == U_JT_TRANSPARENT) ++after;
    const UJoiningType left = joiningType(text[before].character);
    const UJoiningType right = joiningType(text[after].character);
    return (left == U_JT_DUAL_JOINING || left == U_JT_LEFT_JOINING) &&
           (right == U_JT_DUAL_JOINING || right == U_JT_RIGHT_JOINING);
}

} // namespace

std::string withoutHiddenCharacters(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    const std::vector<Unit> parts = units(text);
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Unit& part = parts[index];
        const char32_t character = part.character;
        if (character == 0x2028 || character == 0x2029) {
            result += ' ';
            continue;
        }
        if (isDirectionControl(character) || isInvisible(character)) continue;
        if ((character == 0x200C || character == 0x200D) && !joinerMatters(parts, index)) continue;
        result.append(text.substr(part.start, part.length));
    }
    return result;
}

} // namespace tovrin::Unicode
