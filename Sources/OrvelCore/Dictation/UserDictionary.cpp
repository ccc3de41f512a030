#include "OrvelCore/Dictation/UserDictionary.hpp"

#include <string_view>

#include "OrvelCore/Transcription/TextFolding.hpp"

namespace tovrin {
namespace {

std::string_view primaryPart(std::string_view code) {
    return code.substr(0, code.find_first_of("-_"));
}

} // namespace

std::optional<std::string> UserDictionary::example(const std::optional<std::string>& code,
                                                   const std::map<std::string, std::string>& examples) {
    if (!code || code->empty()) return std::nullopt;
    const std::string wanted = TextFolding::lowercased(*code);
    for (const auto& [key, sentence] : examples) {
        if (!sentence.empty() && key == wanted) return sentence;
    }
    const std::string_view wantedPrimary = primaryPart(wanted);
    for (const auto& [key, sentence] : examples) {
        if (!sentence.empty() && primaryPart(key) == wantedPrimary) return sentence;
    }
    return std::nullopt;
}

} // namespace tovrin
