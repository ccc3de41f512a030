#include "OrvelCore/Dictation/Spacing.hpp"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr std::array<char32_t, 15> noSpaceAfter{U'(',      U'[',      U'{',      U'<',      U'"',
                                                U'\'',     U'\u201C', U'\u2018', U'\u00AB', U'\u2039',
                                                U'\u00BF', U'\u00A1', U'/',      U'@',      U'#'};
constexpr std::array<char32_t, 15> noSpaceBefore{U'.', U',',      U';', U':',      U'!',      U'?',      U')',     U']',
                                                 U'}', U'\u2026', U'%', U'\u201D', U'\u2019', U'\u00BB', U'\u203A'};

template <std::size_t N>
bool isOneOf(std::string_view character, const std::array<char32_t, N>& set) {
    const std::u32string points = Unicode::codePoints(character);
    return points.size() == 1 && std::find(set.begin(), set.end(), points[0]) != set.end();
}

char32_t firstScalar(std::string_view character) {
    const std::u32string points = Unicode::codePoints(character);
    return points.empty() ? 0 : points[0];
}

bool isWhiteSpaceCharacter(std::string_view character) {
    return !character.empty() && Unicode::isWhitespaceOrLineBreak(firstScalar(character));
}

bool leadingSpace(std::string_view before, std::string_view text) {
    const std::vector<std::string> characters = Unicode::characters(text);
    if (characters.empty()) return false;
    const std::string& first = characters.front();
    if (isWhiteSpaceCharacter(before) || isWhiteSpaceCharacter(first)) return false;
    if (isOneOf(before, noSpaceAfter) || isOneOf(first, noSpaceBefore)) return false;
    if (isSpacelessScript(before)) return false;
    return !isSpacelessScript(first);
}

// The last user-perceived character of a text, or none.
std::optional<std::string> lastCharacter(std::string_view text) {
    std::vector<std::string> characters = Unicode::characters(text);
    if (characters.empty()) return std::nullopt;
    return std::move(characters.back());
}

} // namespace

bool isSpacelessScript(std::string_view character) {
    if (character.empty()) return false;
    const char32_t c = firstScalar(character);
    return (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
}

std::string BeforeCursor::description() const {
    if (std::holds_alternative<Unread>(value)) return "unknown";
    if (std::holds_alternative<Start>(value)) return "start";
    const std::string& text = std::get<Character>(value).text;
    const char32_t c = firstScalar(text);
    if (Unicode::isLineBreak(c)) return "newline";
    if (Unicode::isWhitespaceOrLineBreak(c)) return "space";
    const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    const bool letter = category == U_UPPERCASE_LETTER || category == U_LOWERCASE_LETTER ||
                        category == U_TITLECASE_LETTER || category == U_MODIFIER_LETTER || category == U_OTHER_LETTER;
    const bool number = category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
    return letter || number ? "letter" : "punctuation";
}

BeforeCursor characterBeforeCursor(AccessibleElement& element, AccessibleElement::Timeout timeout) {
    const auto caret = element.insertionOffset(timeout);
    if (!caret || *caret < 0) return BeforeCursor::unread();
    if (*caret == 0) {
        // A cursor reported at 0 in a field that holds text is not trusted.
        const auto count = element.characterCount(timeout);
        if (count && *count == 0) return BeforeCursor::start();
        if (!count) {
            const auto whole = element.text(0, -1, timeout);
            if (whole && whole->empty()) return BeforeCursor::start();
        }
        return BeforeCursor::unread();
    }
    // Two code points, so that a character made of a pair (a flag) is read whole.
    const long length = std::min<long>(*caret, 2);
    if (const auto around = element.text(*caret - length, *caret, timeout)) {
        if (auto last = lastCharacter(*around)) return BeforeCursor::character(std::move(*last));
    }
    if (const auto whole = element.text(0, -1, timeout)) {
        const std::u32string points = Unicode::codePoints(*whole);
        if (static_cast<long>(points.size()) >= *caret) {
            const std::string piece = Unicode::fromCodePoints(
                std::u32string_view(points).substr(static_cast<std::size_t>(*caret - length), std::size_t(length)));
            if (auto last = lastCharacter(piece)) return BeforeCursor::character(std::move(*last));
        }
    }
    return BeforeCursor::unread();
}

std::string applySpacing(std::string_view text, const BeforeCursor& before) {
    std::string result(text);
    if (const auto* character = std::get_if<BeforeCursor::Character>(&before.value)) {
        if (leadingSpace(character->text, text)) result = " " + result;
    }
    if (const auto last = lastCharacter(text)) {
        if (!isWhiteSpaceCharacter(*last) && !isSpacelessScript(*last)) result += " ";
    }
    return result;
}

} // namespace tovrin
