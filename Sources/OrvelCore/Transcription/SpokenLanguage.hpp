#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

struct TranscriptionModel;

// The spoken languages of a decode: which plan applies, the codes the speech engine knows,
// the user's preferred languages, language names, and language-token scores as probabilities.
namespace SpokenLanguage {

// Decode in one language (lower case); no detection.
struct Fixed {
    std::string code;
    bool operator==(const Fixed&) const = default;
};
// Detect among the candidates (lower case, distinct, in order); empty: every supported code.
struct Detect {
    std::vector<std::string> candidates;
    bool operator==(const Detect&) const = default;
};
// A single-language model: pass no language and let it use its default.
struct None {
    bool operator==(const None&) const = default;
};
using Plan = std::variant<Fixed, Detect, None>;

// One name of the speech engine's language table.
struct TableEntry {
    std::string_view name;
    std::string_view code;
};
// The 112 names (100 codes, then 12 aliases) of the engine's table, in its order.
const std::vector<TableEntry>& languageTable();

// The 100 codes of the table.
const std::set<std::string>& whisperLanguages();

// The plan for a decode from the language setting, the spoken list and the model. Pure.
Plan plan(const std::optional<std::string>& setting, const std::vector<std::string>& spoken,
          const TranscriptionModel& model);

struct Probability {
    std::string code;
    float probability = 0;
    bool operator==(const Probability&) const = default;
};
// A softmax over the scores (32-bit arithmetic), highest first; equal ones keep input order.
std::vector<Probability> probabilities(const std::vector<std::pair<std::string, float>>& scores);

// The user's preferred languages: the POSIX locale variables LANGUAGE (a colon-separated
// list), LC_ALL, LC_MESSAGES and LANG, in that order, as they are set.
std::vector<std::string> preferredLanguages(const Paths::Environment& environment = Paths::processEnvironment);

// The distinct lower-case two-letter codes of language identifiers ("en-US", "pt_BR.UTF-8"),
// in order; identifiers without a language ("C", "POSIX") are skipped.
std::vector<std::string> preferredCodes(const std::vector<std::string>& identifiers);
std::vector<std::string> preferredCodes();

// The name of a language to show, in `locale` (an identifier; absent: the current locale).
std::string displayName(std::string_view code, const std::optional<std::string>& locale = std::nullopt);

} // namespace SpokenLanguage
} // namespace tovrin
