#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// Everything a decode is told besides the audio: the language setting, the prompt text and
// the word lists the prompt may draw names from.
struct TranscriptionContext {
    std::optional<std::string> language;                    // a spoken-language code; absent: automatic
    std::optional<std::string> prompt;                      // base prompt, used unchanged; empty counts as present
    std::vector<std::string> vocabulary;                    // the user dictionary's words; not part of the prompt
    std::map<std::string, std::string> examples;            // example sentences by language code
    std::vector<std::string> spokenLanguages;               // the user's spoken-language codes
    std::vector<std::string> meetingVocabulary;             // candidate names of the recording's meeting
    std::vector<std::string> recordingDictionaryVocabulary; // candidate names from the dictionary

    TranscriptionContext() = default;
    TranscriptionContext(std::optional<std::string> language, std::optional<std::string> prompt,
                         std::vector<std::string> vocabulary = {}, std::map<std::string, std::string> examples = {},
                         std::vector<std::string> spokenLanguages = {});

    // The prompt handed to the decoder once the decode's language is chosen (absent: the
    // model's default language): the base prompt, followed by a line of proper names when
    // callers supplied candidates that pass the selection.
    std::optional<std::string> decodingPrompt(const std::optional<std::string>& chosenLanguage) const;

    bool operator==(const TranscriptionContext&) const = default;
};

} // namespace tovrin
