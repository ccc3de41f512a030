#include "OrvelCore/Transcription/TileLabel.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr std::size_t longestName = 40;

bool isNameCharacter(const std::string& character) {
    const char32_t first = Unicode::firstCodePoint(character);
    return Unicode::isLetter(first) || first == U'-' || first == U'\'' || first == U'\u2019';
}

bool isWordOfName(const std::string& word) {
    const std::vector<std::string> characters = Unicode::characters(word);
    if (characters.empty() || !Unicode::isUppercase(Unicode::firstCodePoint(characters.front()))) return false;
    if (characters.size() == 2 && characters[1] == ".") return true;
    return characters.size() >= 2 && std::all_of(characters.begin() + 1, characters.end(), isNameCharacter);
}

bool contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

bool TileLabel::looksLikeName(std::string_view text) {
    const std::vector<std::string> words = Unicode::nonEmptyPieces(text, " ");
    if (words.size() < 2 || words.size() > 4) return false;
    if (Unicode::characterCount(text) > longestName) return false;
    return std::all_of(words.begin(), words.end(), isWordOfName);
}

std::vector<std::string> TileLabel::nameWords(std::string_view name) {
    std::vector<std::string> words;
    std::string current;
    for (const std::string& character : Unicode::characters(Unicode::folded(name))) {
        if (Unicode::isLetter(Unicode::firstCodePoint(character))) {
            current += character;
            continue;
        }
        if (!current.empty()) words.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool TileLabel::namesMatch(std::string_view a, std::string_view b) {
    const std::vector<std::string> wordsOfA = nameWords(a);
    const std::vector<std::string> wordsOfB = nameWords(b);
    if (wordsOfA.empty() || wordsOfB.empty()) return false;
    const bool bIsShorter = wordsOfB.size() < wordsOfA.size();
    const std::vector<std::string>& shortList = bIsShorter ? wordsOfB : wordsOfA;
    const std::vector<std::string>& longList = bIsShorter ? wordsOfA : wordsOfB;
    const bool hasLongWord = std::any_of(shortList.begin(), shortList.end(),
                                         [](const std::string& word) { return Unicode::characterCount(word) >= 3; });
    if (!hasLongWord) return false;
    return std::all_of(shortList.begin(), shortList.end(), [&](const std::string& word) {
        if (Unicode::characterCount(word) == 1) {
            return std::any_of(longList.begin(), longList.end(),
                               [&](const std::string& other) { return other.rfind(word, 0) == 0; });
        }
        return contains(longList, word);
    });
}

std::optional<std::string> TileLabel::firstMatch(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& known) {
    for (const std::string& name : names) {
        const bool matched = std::any_of(known.begin(), known.end(), [&](const std::string& knownName) {
            return !knownName.empty() && namesMatch(knownName, name);
        });
        if (matched) return name;
    }
    return std::nullopt;
}

bool TileLabel::sharesFirstName(std::string_view a, std::string_view b) {
    const std::vector<std::string> wordsOfA = nameWords(a);
    if (wordsOfA.empty() || Unicode::characterCount(wordsOfA.front()) < 3) return false;
    return contains(nameWords(b), wordsOfA.front());
}

std::string TileLabel::preferredSpelling(const std::string& name, const std::vector<std::string>& candidates) {
    const std::vector<std::string> words = nameWords(name);
    for (const std::string& candidate : candidates) {
        if (candidate != name && namesMatch(candidate, name) && nameWords(candidate) == words) return candidate;
    }
    return name;
}

std::string TileLabel::meName(const std::optional<std::string>& tileName, const std::vector<std::string>& userNames) {
    if (tileName) return *tileName;
    for (const std::string& name : userNames) {
        if (looksLikeName(name)) return name;
    }
    return "Me";
}

std::optional<std::string> TileLabel::soleSpeaker(const std::vector<TileLabel>& labels) {
    std::optional<std::string> speaker;
    int marked = 0;
    for (const TileLabel& label : labels) {
        if (!label.speaking) continue;
        ++marked;
        speaker = label.name;
    }
    if (marked != 1) return std::nullopt;
    return speaker;
}

} // namespace tovrin
