#include "OrvelCore/Transcription/TranscriptionContext.hpp"

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Transcription/ProperNameHints.hpp"
#include "OrvelCore/Transcription/UserDictionary.hpp"

#include <utility>

namespace tovrin {

TranscriptionContext::TranscriptionContext(std::optional<std::string> language_, std::optional<std::string> prompt_,
                                           std::vector<std::string> vocabulary_,
                                           std::map<std::string, std::string> examples_,
                                           std::vector<std::string> spokenLanguages_)
    : language(std::move(language_))
    , prompt(std::move(prompt_))
    , vocabulary(std::move(vocabulary_))
    , examples(std::move(examples_))
    , spokenLanguages(std::move(spokenLanguages_)) {}

std::optional<std::string>
TranscriptionContext::decodingPrompt(const std::optional<std::string>& chosenLanguage) const {
    std::optional<std::string> base = prompt;
    if (!base && !examples.empty()) base = UserDictionary::example(chosenLanguage, examples);

    const std::vector<std::string> names =
        ProperNameHints::build(recordingDictionaryVocabulary, meetingVocabulary, base);
    if (names.empty()) return base;

    const bool spanish = chosenLanguage && Unicode::lowercased(*chosenLanguage).rfind("es", 0) == 0;
    const std::string line = std::string(spanish ? "Posibles nombres propios: " : "Possible proper names: ") +
                             Unicode::joined(names, ", ") + ".";
    if (!base) return line;
    return *base + " " + line;
}

} // namespace tovrin
