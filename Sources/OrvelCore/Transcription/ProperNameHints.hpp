#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The choice of proper names (people, companies, projects) that may be added to a decoding
// prompt. Names come from meetings and dictionaries that other people can write, so anything
// that could read as an instruction, or that the prompt already says, is left out, and the
// whole line stays within the prompt's budget.
namespace ProperNameHints {

// The length of the longer (Spanish) names line's fixed text, " Posibles nombres propios: ."
inline constexpr std::size_t namesLineFixedLength = 28;
// The most characters that the names line, fixed text included, may take.
inline constexpr std::size_t namesLineBudget = 320;

// The names to add to a prompt: the candidates of `primary`, then those of `secondary`, in
// order, each with its white space collapsed to single blanks, without those that the text
// `excluding` already holds as a whole word. Never fails.
std::vector<std::string> build(const std::vector<std::string>& primary, const std::vector<std::string>& secondary,
                               const std::optional<std::string>& excluding);

} // namespace ProperNameHints
} // namespace tovrin
