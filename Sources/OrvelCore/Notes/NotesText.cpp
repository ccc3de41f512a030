#include "OrvelCore/Notes/NotesText.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace tovrin::NotesText {
namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Decodes the code point at `offset`, moving `offset` past it; invalid bytes give U+FFFD.
char32_t next(std::string_view text, std::size_t& offset) {
    UChar32 character = 0;
    int32_t index = static_cast<int32_t>(offset);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), character);
    offset = static_cast<std::size_t>(index);
    return character < 0 ? U'\uFFFD' : static_cast<char32_t>(character);
}

// The start of the code point that ends at `offset`, moving `offset` back to it.
char32_t previous(std::string_view text, std::size_t& offset) {
    UChar32 character = 0;
    int32_t index = static_cast<int32_t>(offset);
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, index, character);
    offset = static_cast<std::size_t>(index);
    return character < 0 ? U'\uFFFD' : static_cast<char32_t>(character);
}

template <class Predicate>
std::string trimIf(std::string_view text, Predicate isTrimmed) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t after = start;
        if (!isTrimmed(next(text, after))) break;
        start = after;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t before = end;
        if (!isTrimmed(previous(text, before))) break;
        end = before;
    }
    return std::string(text.substr(start, end - start));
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

// UTF-16 offsets of the character boundaries of `text`, starting with 0 and ending with its length.
std::vector<int32_t> boundaries(const icu::UnicodeString& text) {
    std::vector<int32_t> result;
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1))
            result.push_back(index);
        result.push_back(text.length());
        return result;
    }
    iterator->setText(text);
    for (int32_t boundary = iterator->first(); boundary != icu::BreakIterator::DONE; boundary = iterator->next())
        result.push_back(boundary);
    return result;
}

} // namespace

bool isWhitespace(char32_t character) {
    return character == U'\t' || u_charType(static_cast<UChar32>(character)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t character) {
    if (isWhitespace(character)) return true;
    if (character >= U'\n' && character <= U'\r') return true;
    if (character == U'\u0085') return true;
    const auto type = u_charType(static_cast<UChar32>(character));
    return type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isNumber(char32_t character) {
    return u_getIntPropertyValue(static_cast<UChar32>(character), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string trimWhitespace(std::string_view text) {
    return trimIf(text, [](char32_t character) { return isWhitespace(character); });
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return trimIf(text, [](char32_t character) { return isWhitespaceOrNewline(character); });
}

std::string trimLeadingWhitespaceAndNewlines(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t after = start;
        if (!isWhitespaceOrNewline(next(text, after))) break;
        start = after;
    }
    return std::string(text.substr(start));
}

std::string trimCharacters(std::string_view text, std::string_view characters) {
    const auto start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(characters);
    return std::string(text.substr(start, end - start + 1));
}

std::string_view leadingWhitespace(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t after = end;
        if (!isWhitespace(next(text, after))) break;
        end = after;
    }
    return text.substr(0, end);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposing = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composing = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return lowercased(text);
    icu::UnicodeString unicode = fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    const icu::UnicodeString decomposed = decomposing->normalize(unicode, status);
    icu::UnicodeString stripped;
    for (int32_t index = 0; index < decomposed.length(); index = decomposed.moveIndex32(index, 1)) {
        const UChar32 character = decomposed.char32At(index);
        if (u_charType(character) == U_NON_SPACING_MARK) continue;
        stripped.append(character);
    }
    const icu::UnicodeString result = composing->normalize(stripped, status);
    return U_FAILURE(status) ? toUTF8(stripped) : toUTF8(result);
}

std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* composing = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString unicode = fromUTF8(text);
    if (composing->isNormalized(unicode, status) && U_SUCCESS(status)) return std::string(text);
    status = U_ZERO_ERROR;
    const icu::UnicodeString result = composing->normalize(unicode, status);
    return U_FAILURE(status) ? std::string(text) : toUTF8(result);
}

std::size_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    return boundaries(fromUTF8(text)).size() - 1;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = fromUTF8(text);
    const auto marks = boundaries(unicode);
    if (count + 1 >= marks.size()) return toUTF8(unicode);
    return toUTF8(icu::UnicodeString(unicode, 0, marks[count]));
}

std::string droppingCharacters(std::string_view text, std::size_t count) {
    const icu::UnicodeString unicode = fromUTF8(text);
    const auto marks = boundaries(unicode);
    if (count + 1 >= marks.size()) return {};
    return toUTF8(icu::UnicodeString(unicode, marks[count]));
}

std::size_t utf16Length(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t offset = 0; offset < text.size();)
        length += next(text, offset) > 0xFFFF ? 2 : 1;
    return length;
}

std::u16string toUTF16(std::string_view text) {
    const icu::UnicodeString unicode = fromUTF8(text);
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

std::string toUTF8(std::u16string_view text) {
    return toUTF8(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t offset = 0;
    while (offset < text.size() && units < utf16Offset)
        units += next(text, offset) > 0xFFFF ? 2 : 1;
    return offset;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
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

namespace {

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

} // namespace

std::vector<std::string> words(std::string_view text) {
    return runsOutside(text, [](char32_t character) { return isWhitespaceOrNewline(character); });
}

std::string collapsedWhitespace(std::string_view text) {
    return joined(runsOutside(text, [](char32_t character) { return isWhitespace(character); }), " ");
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

} // namespace tovrin::NotesText
