#include "OrvelCore/Processing/TileLabel.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "OrvelCore/Transcription/TextFolding.hpp"

namespace tovrin {
namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// A capital, then letters, dots and hyphens.
bool isNameWord(const icu::UnicodeString& word) {
    if (word.isEmpty() || !u_isupper(word.char32At(0))) return false;
    for (int32_t index = word.moveIndex32(0, 1); index < word.length(); index = word.moveIndex32(index, 1)) {
        const UChar32 scalar = word.char32At(index);
        if (!u_isalpha(scalar) && scalar != U'.' && scalar != U'-' && u_charType(scalar) != U_NON_SPACING_MARK)
            return false;
    }
    return true;
}

bool wordCovers(const std::string& shorterWord, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == shorterWord) return true;
        if (TextFolding::characterCount(shorterWord) == 1 && word.rfind(shorterWord, 0) == 0) return true;
        if (TextFolding::characterCount(shorterWord) >= 3 && word.rfind(shorterWord, 0) == 0) return true;
    }
    return false;
}

} // namespace

bool TileLabel::looksLikeName(std::string_view text) {
    if (TextFolding::characterCount(text) > 40) return false;
    const icu::UnicodeString unicode = fromUTF8(text);
    std::vector<icu::UnicodeString> words;
    int32_t start = 0;
    for (int32_t index = 0; index <= unicode.length(); ++index) {
        if (index == unicode.length() || unicode.charAt(index) == u' ') {
            words.push_back(unicode.tempSubStringBetween(start, index));
            start = index + 1;
        }
    }
    if (words.size() < 2 || words.size() > 4) return false;
    return std::all_of(words.begin(), words.end(), isNameWord);
}

std::vector<std::string> TileLabel::nameWords(std::string_view name) {
    const icu::UnicodeString unicode = fromUTF8(TextFolding::folded(name));
    std::vector<std::string> words;
    int32_t start = -1;
    for (int32_t index = 0; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        const bool letter = u_isalpha(unicode.char32At(index));
        if (letter && start < 0) start = index;
        if (!letter && start >= 0) {
            words.push_back(toUTF8(unicode.tempSubStringBetween(start, index)));
            start = -1;
        }
    }
    if (start >= 0) words.push_back(toUTF8(unicode.tempSubStringBetween(start)));
    return words;
}

bool TileLabel::namesMatch(std::string_view a, std::string_view b) {
    auto first = nameWords(a);
    auto second = nameWords(b);
    if (first.empty() || second.empty()) return false;
    if (second.size() < first.size()) std::swap(first, second);
    return std::all_of(first.begin(), first.end(), [&](const std::string& word) { return wordCovers(word, second); });
}

std::optional<std::string> TileLabel::firstMatch(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& known) {
    for (const std::string& name : names) {
        for (const std::string& candidate : known) {
            if (!candidate.empty() && namesMatch(name, candidate)) return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TileLabel::soleSpeaker(const std::vector<TileLabel>& labels) {
    std::optional<std::string> speaker;
    for (const TileLabel& label : labels) {
        if (!label.speaking) continue;
        if (speaker) return std::nullopt;
        speaker = label.name;
    }
    return speaker;
}

} // namespace tovrin
