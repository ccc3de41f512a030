#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The people to offer sharing a recording with: those whose first name stands as a word in
// the recording's notes or transcript, case and accents ignored, the user left out, each
// person once. Pure functions.

// The candidates to suggest, unchanged and in their order.
std::vector<std::string> shareSuggestions(std::string_view text, const std::vector<std::string>& candidates,
                                          std::string_view excluding);
// The same, leaving out every name in `excluding`: the user's name now and the names he was
// known by before (a member who renamed himself).
std::vector<std::string> shareSuggestions(std::string_view text, const std::vector<std::string>& candidates,
                                          const std::vector<std::string>& excluding);
// "Alpha", "Alpha and Delta", "Alpha, Delta and 2 more".
std::string shareSuggestionLabel(const std::vector<std::string>& names);
// The text's words, folded, split at every character that is not a letter.
std::vector<std::string> shareSuggestionWords(std::string_view text);

} // namespace tovrin
