#include "OrvelCore/Transcription/TextFolding.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace tovrin::TextFolding {
namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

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
    icu::UnicodeString withoutMarks;
    for (int32_t index = 0; index < decomposed.length();) {
        const UChar32 scalar = decomposed.char32At(index);
        if (u_charType(scalar) != U_NON_SPACING_MARK) withoutMarks.append(scalar);
        index = decomposed.moveIndex32(index, 1);
    }
    withoutMarks.foldCase();
    const icu::UnicodeString result = compose->normalize(withoutMarks, status);
    if (U_FAILURE(status)) return toUTF8(withoutMarks);
    return toUTF8(result);
}

std::size_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    const icu::UnicodeString unicode = fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return static_cast<std::size_t>(unicode.countChar32());
    characters->setText(unicode);
    std::size_t count = 0;
    for (int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE; boundary = characters->next())
        ++count;
    return count;
}

std::vector<std::string> whitespaceWords(std::string_view text) {
    const icu::UnicodeString unicode = fromUTF8(text);
    std::vector<std::string> words;
    int32_t start = -1;
    for (int32_t index = 0; index < unicode.length();) {
        const UChar32 scalar = unicode.char32At(index);
        const bool space = u_isUWhiteSpace(scalar);
        if (space && start >= 0) {
            words.push_back(toUTF8(unicode.tempSubStringBetween(start, index)));
            start = -1;
        } else if (!space && start < 0) {
            start = index;
        }
        index = unicode.moveIndex32(index, 1);
    }
    if (start >= 0) words.push_back(toUTF8(unicode.tempSubStringBetween(start)));
    return words;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string result;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (index > 0) result += separator;
        result += words[index];
    }
    return result;
}

std::string capitalizedFirst(std::string_view text) {
    const icu::UnicodeString unicode = fromUTF8(text);
    if (unicode.isEmpty()) return {};
    const int32_t firstEnd = unicode.moveIndex32(0, 1);
    icu::UnicodeString first = unicode.tempSubStringBetween(0, firstEnd);
    first.toUpper(icu::Locale::getRoot());
    return toUTF8(first) + toUTF8(unicode.tempSubStringBetween(firstEnd));
}

std::string capitalizedWords(std::string_view text) {
    const icu::UnicodeString unicode = fromUTF8(text);
    icu::UnicodeString result;
    bool atWordStart = true;
    for (int32_t index = 0; index < unicode.length();) {
        const UChar32 scalar = unicode.char32At(index);
        if (u_isUWhiteSpace(scalar)) {
            result.append(scalar);
            atWordStart = true;
        } else {
            result.append(atWordStart ? u_toupper(scalar) : u_tolower(scalar));
            atWordStart = false;
        }
        index = unicode.moveIndex32(index, 1);
    }
    return toUTF8(result);
}

} // namespace tovrin::TextFolding
