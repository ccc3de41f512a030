#include "OrvelCore/Processing/TextRules.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tovrin::TextRules {
namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string encode(char32_t character) {
    std::string result;
    icu::UnicodeString(static_cast<UChar32>(character)).toUTF8String(result);
    return result;
}

// Visits the grapheme clusters of `text` as UTF-16 ranges.
template <class Visit>
void forEachCharacter(const icu::UnicodeString& text, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Without break data each code point stands for itself.
        for (int32_t index = 0; index < text.length(); index = text.moveIndex32(index, 1))
            visit(index, text.moveIndex32(index, 1));
        return;
    }
    iterator->setText(text);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        visit(start, end);
}

} // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachCharacter(fromUTF8(text), [&](int32_t, int32_t) { ++count; });
    return count;
}

std::vector<std::string> characters(std::string_view text) {
    const icu::UnicodeString unicode = fromUTF8(text);
    std::vector<std::string> result;
    forEachCharacter(unicode, [&](int32_t start, int32_t end) {
        result.push_back(toUTF8(unicode.tempSubStringBetween(start, end)));
    });
    return result;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return lowercased(text);
    const icu::UnicodeString decomposed = decompose->normalize(fromUTF8(text), status);
    if (U_FAILURE(status)) return lowercased(text);
    icu::UnicodeString bare;
    for (int32_t index = 0; index < decomposed.length(); index = decomposed.moveIndex32(index, 1)) {
        const UChar32 character = decomposed.char32At(index);
        if (u_charType(character) == U_NON_SPACING_MARK) continue;
        bare.append(character);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString result = compose->normalize(bare, status);
    return U_SUCCESS(status) ? toUTF8(result) : toUTF8(bare);
}

bool isWhitespace(char32_t character) {
    return character == U'\t' || u_charType(static_cast<UChar32>(character)) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char32_t character) {
    return (character >= 0x0A && character <= 0x0D) || character == 0x85 || character == 0x2028 || character == 0x2029;
}

bool isLetter(char32_t character) {
    return u_isalpha(static_cast<UChar32>(character)) != 0;
}

bool isUppercase(char32_t character) {
    return u_isUUppercase(static_cast<UChar32>(character)) != 0;
}

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    int32_t index = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (index < length) {
        UChar32 character = 0;
        U8_NEXT(bytes, index, length, character);
        result.push_back(character < 0 ? U'\uFFFD' : static_cast<char32_t>(character));
    }
    return result;
}

char32_t firstCodePoint(std::string_view text) {
    if (text.empty()) return 0;
    int32_t index = 0;
    UChar32 character = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()), character);
    return character < 0 ? U'\uFFFD' : static_cast<char32_t>(character);
}

std::string trimmedWhitespace(std::string_view text) {
    const std::u32string points = codePoints(text);
    std::size_t start = 0;
    std::size_t end = points.size();
    while (start < end && isWhitespace(points[start]))
        ++start;
    while (end > start && isWhitespace(points[end - 1]))
        --end;
    if (start == 0 && end == points.size()) return std::string(text);
    std::string result;
    for (std::size_t index = start; index < end; ++index)
        result += encode(points[index]);
    return result;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    for (char32_t character : codePoints(text)) {
        if (isLineBreak(character)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += encode(character);
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::string current;
    for (char32_t character : codePoints(text)) {
        if (isWhitespace(character) || isLineBreak(character)) {
            if (!current.empty()) result.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += encode(character);
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string result;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) result += separator;
        result += pieces[index];
    }
    return result;
}

} // namespace tovrin::TextRules
