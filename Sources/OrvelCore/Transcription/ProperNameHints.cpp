#include "OrvelCore/Transcription/ProperNameHints.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <set>
#include <string_view>

#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::ProperNameHints {
namespace {

constexpr std::array<std::string_view, 39> instructionWords{
    "ignore",       "disregard",   "previous", "prior",   "directives",    "follow",    "override", "obey",
    "instructions", "instruction", "system",   "prompt",  "replace",       "write",     "must",     "send",
    "delete",       "execute",     "output",   "return",  "summarize",     "summarise", "transfer", "ignora",
    "omite",        "anteriores",  "obedece",  "sigue",   "instrucciones", "sistema",   "escribe",  "reemplaza",
    "debes",        "envia",       "borra",    "elimina", "ejecuta",       "resume",    "devuelve"};

bool isAllowedScalar(UChar32 scalar) {
    switch (scalar) {
    case U' ':
    case U'\'':
    case U'-':
    case U'\u2019':
    case U'+':
    case U'#':
    case U'&': return true;
    default: break;
    }
    const int32_t mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool hasOnlyAllowedScalars(std::string_view text) {
    const icu::UnicodeString unicode = Unicode::toICU(text);
    for (int32_t index = 0; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        if (!isAllowedScalar(unicode.char32At(index))) return false;
    }
    return true;
}

// The runs of letters of a text.
std::vector<std::string> letterRuns(std::string_view text) {
    const icu::UnicodeString unicode = Unicode::toICU(text);
    std::vector<std::string> runs;
    int32_t start = -1;
    for (int32_t index = 0; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        const bool letter = u_isalpha(unicode.char32At(index));
        if (letter && start < 0) start = index;
        if (!letter && start >= 0) {
            runs.push_back(Unicode::fromICU(unicode.tempSubStringBetween(start, index)));
            start = -1;
        }
    }
    if (start >= 0) runs.push_back(Unicode::fromICU(unicode.tempSubStringBetween(start)));
    return runs;
}

bool holdsInstructionWord(std::string_view foldedText) {
    for (const std::string& run : letterRuns(foldedText)) {
        for (const std::string_view word : instructionWords) {
            if (run == word) return true;
        }
    }
    return false;
}

bool containsWholeWord(const std::string& foldedPrompt, const std::string& foldedName) {
    if (foldedPrompt.empty()) return false;
    const Regex pattern("(?<![\\p{L}\\p{N}])" + Regex::escapedPattern(foldedName) + "(?![\\p{L}\\p{N}])");
    return pattern.search(foldedPrompt);
}

std::size_t blankCount(std::string_view text) {
    std::size_t count = 0;
    for (const char character : text) {
        if (character == ' ') ++count;
    }
    return count;
}

} // namespace

std::vector<std::string> build(const std::vector<std::string>& primary, const std::vector<std::string>& secondary,
                               const std::optional<std::string>& excluding) {
    std::vector<std::string> candidates = primary;
    candidates.insert(candidates.end(), secondary.begin(), secondary.end());
    const std::string foldedPrompt = Unicode::folded(Unicode::joined(Unicode::words(excluding.value_or("")), " "));
    std::vector<std::string> accepted;
    std::size_t acceptedLength = 0; // characters of the accepted names joined by ", "
    std::set<std::string> recorded;
    for (const std::string& candidate : candidates) {
        const std::string name = Unicode::joined(Unicode::words(candidate), " ");
        const std::size_t length = Unicode::characterCount(name);
        if (length < 2 || length > 64) continue;
        if (blankCount(name) + 1 >= 6) continue;
        if (!hasOnlyAllowedScalars(name)) continue;
        const std::string foldedName = Unicode::folded(name);
        if (holdsInstructionWord(foldedName)) continue;
        if (!recorded.insert(foldedName).second) continue;
        if (containsWholeWord(foldedPrompt, foldedName)) continue;
        const std::size_t joinedLength = accepted.empty() ? length : acceptedLength + 2 + length;
        if (namesLineFixedLength + joinedLength > namesLineBudget) continue;
        accepted.push_back(name);
        acceptedLength = joinedLength;
    }
    return accepted;
}

} // namespace tovrin::ProperNameHints
