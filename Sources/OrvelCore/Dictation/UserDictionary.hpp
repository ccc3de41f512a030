#pragma once

#include <map>
#include <optional>
#include <string>

namespace tovrin {

// The user dictionary: terms, replacements and example sentences per language.
struct UserDictionary {
    // The example sentence to use as the decoding prompt for a language: the entry whose key
    // equals the lower-cased code, else the first whose key cut at "-" or "_" equals the code
    // cut the same way (es-MX finds es). Entries with an empty sentence are ignored; keys are
    // tried in ascending order. None for an absent or empty code.
    static std::optional<std::string> example(const std::optional<std::string>& code,
                                              const std::map<std::string, std::string>& examples);
};

} // namespace tovrin
