#include "OrvelCore/Dictation/DictionaryContext.hpp"

#include <algorithm>
#include <set>

#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

TranscriptionContext DictionaryContext::context() const {
    const std::optional<std::string> sentence = UserDictionary::exampleSentence(language, examples);
    const DictionaryStore::Loaded loaded = store.current();
    TranscriptionContext result;
    result.language = language;
    result.prompt = sentence;
    result.vocabulary = vocabulary(loaded.dictionary.terms, loaded.dictionary.replacements);
    if (!language) result.examples = examples;
    return result;
}

std::optional<std::string> DictionaryContext::languageOf(const TranscriptionModel& model,
                                                         const std::optional<std::string>& setting) {
    const std::vector<std::string>& languages = model.languages;
    if (languages.size() == 1 && languages.front() != "multi") return languages.front();
    if (!setting) return std::nullopt;
    std::string code = *setting;
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
    if (model.isMultilingual() && model.supportedLanguages().contains(code)) return code;
    return std::nullopt;
}

std::vector<std::string> DictionaryContext::vocabulary(const std::vector<std::string>& terms,
                                                       const std::vector<UserDictionary::Replacement>& replacements) {
    std::vector<std::string> words;
    std::set<std::string> seen;
    const auto add = [&](const std::string& raw) {
        std::string word = trimmed(raw);
        if (word.empty() || seen.contains(word)) return;
        seen.insert(word);
        words.push_back(std::move(word));
    };
    for (const std::string& term : terms)
        add(term);
    for (const UserDictionary::Replacement& replacement : replacements)
        add(replacement.to);
    return words;
}

} // namespace tovrin
