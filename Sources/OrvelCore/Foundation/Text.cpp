#include "OrvelCore/Foundation/Text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

bool canonicallyEqual(std::string_view left, std::string_view right) {
    if (left == right) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString leftNormal = normalizer->normalize(Unicode::toICU(left), status);
    const icu::UnicodeString rightNormal = normalizer->normalize(Unicode::toICU(right), status);
    return U_SUCCESS(status) && leftNormal == rightNormal;
}

std::string trimmed(std::string_view text) {
    const icu::UnicodeString unicode = Unicode::toICU(text);
    int32_t start = 0;
    int32_t end = unicode.length();
    while (start < end && u_isUWhiteSpace(unicode.char32At(start)))
        start = unicode.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = unicode.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(unicode.char32At(previous))) break;
        end = previous;
    }
    return Unicode::fromICU(unicode.tempSubStringBetween(start, end));
}

std::string trimmedSpacesAndTabs(std::string_view text) {
    return Unicode::trimmedCharacters(text, " \t");
}

std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    for (char& character : lowered) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return lowered;
}

std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char character : text) {
        if (character == '\'') {
            quoted += "'\\''";
        } else {
            quoted += character;
        }
    }
    return quoted + "'";
}

} // namespace tovrin
