#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Dictation/DictionaryStore.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// The decoding context of a dictation from the user dictionary and the example sentences
// of the settings' "dictionary" section: the language to decode in (absent: detected), the
// example sentence for it as the prompt, and the dictionary's words as vocabulary. Safe from
// any thread.
struct DictionaryContext {
    DictionaryStore& store;
    std::optional<std::string> language;
    std::map<std::string, std::string> examples;

    // Checks the dictionary file and builds the context. Without a language the whole example
    // map goes along, so a sentence can be chosen once the language is detected.
    TranscriptionContext context() const;

    // The language a model decodes in for the settings' language: a single-language model's
    // own, else the setting when the model supports it, else none (detected).
    static std::optional<std::string> languageOf(const TranscriptionModel& model,
                                                 const std::optional<std::string>& setting);

    // The terms, then the replacement words, trimmed, blanks dropped, each once in order of
    // first appearance.
    static std::vector<std::string> vocabulary(const std::vector<std::string>& terms,
                                               const std::vector<UserDictionary::Replacement>& replacements);
};

} // namespace tovrin
