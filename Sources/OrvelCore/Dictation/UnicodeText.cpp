#include "OrvelCore/Dictation/UnicodeText.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tovrin::UnicodeText {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

bool isValidUTF8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(data, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::u32string codePoints(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::u32string result;
    result.reserve(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(data, offset, length, c);
        result.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return result;
}

std::string utf8(std::u32string_view points) {
    std::string result;
    result.reserve(points.size());
    for (char32_t c : points) {
        char buffer[4];
        int32_t length = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, 4, static_cast<UChar32>(c), error);
        if (error) {
            result += "\xEF\xBF\xBD";
        } else {
            result.append(buffer, static_cast<std::size_t>(length));
        }
    }
    return result;
}

bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    if (text.empty()) return result;
    const icu::UnicodeString string = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        for (char32_t c : codePoints(text))
            result.push_back(utf8(std::u32string_view(&c, 1)));
        return result;
    }
    iterator->setText(string);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        std::string piece;
        string.tempSubStringBetween(start, end).toUTF8String(piece);
        result.push_back(std::move(piece));
    }
    return result;
}

std::size_t characterCount(std::string_view text) {
    return characters(text).size();
}

std::string normalizedWhiteSpace(std::string_view text) {
    std::u32string result;
    std::u32string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!result.empty()) result.push_back(U' ');
        result += piece;
        piece.clear();
    };
    for (char32_t c : codePoints(text)) {
        if (isWhiteSpace(c)) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    flush();
    return utf8(result);
}

bool equalIgnoringCase(std::string_view left, std::string_view right) {
    return unicode(left).caseCompare(unicode(right), U_FOLD_CASE_DEFAULT) == 0;
}

std::size_t utf16Length(std::string_view text) {
    return static_cast<std::size_t>(unicode(text).length());
}

} // namespace tovrin::UnicodeText
