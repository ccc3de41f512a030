#include "OrvelCore/Recordings/ShareSuggestions.hpp"

#include <unicode/uchar.h>

#include <set>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

namespace {

bool isLetter(char32_t character) {
    return (U_GET_GC_MASK(static_cast<UChar32>(character)) & U_GC_L_MASK) != 0;
}

std::string trimmedSpacesAndTabs(const std::string& text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

std::string key(std::string_view text) {
    return trimmedSpacesAndTabs(Unicode::folded(text));
}

std::string shortForm(const std::string& name) {
    const auto start = name.find_first_not_of(' ');
    if (start == std::string::npos) return name;
    const auto end = name.find(' ', start);
    return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

std::vector<std::string> shareSuggestionWords(std::string_view text) {
    const std::u32string folded = Unicode::codePoints(key(text));
    std::vector<std::string> words;
    std::u32string word;
    for (const char32_t character : folded) {
        if (isLetter(character)) {
            word += character;
        } else if (!word.empty()) {
            words.push_back(Unicode::fromCodePoints(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(Unicode::fromCodePoints(word));
    return words;
}

std::vector<std::string> shareSuggestions(std::string_view text, const std::vector<std::string>& candidates,
                                          std::string_view excluding) {
    return shareSuggestions(text, candidates, std::vector<std::string>{std::string(excluding)});
}

std::vector<std::string> shareSuggestions(std::string_view text, const std::vector<std::string>& candidates,
                                          const std::vector<std::string>& excluding) {
    const auto textWords = shareSuggestionWords(text);
    const std::set<std::string> words(textWords.begin(), textWords.end());
    std::set<std::string> own;
    for (const auto& name : excluding) own.insert(key(name));
    std::set<std::string> seen;
    std::vector<std::string> suggested;
    for (const auto& candidate : candidates) {
        const std::string candidateKey = key(candidate);
        if (candidateKey.empty() || own.contains(candidateKey)) continue;
        if (!seen.insert(candidateKey).second) continue;
        const auto names = shareSuggestionWords(candidate);
        if (names.empty() || Unicode::characterCount(names.front()) < 3) continue;
        if (words.contains(names.front())) suggested.push_back(candidate);
    }
    return suggested;
}

std::string shareSuggestionLabel(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return shortForm(names[0]);
    if (names.size() == 2) return localizedFormat("%@ and %@", {shortForm(names[0]), shortForm(names[1])});
    return localizedFormat("%@, %@ and %d more",
                           {shortForm(names[0]), shortForm(names[1]), std::to_string(names.size() - 2)});
}

} // namespace tovrin
