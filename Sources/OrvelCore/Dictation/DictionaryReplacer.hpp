#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Transcription/UserDictionary.hpp"

namespace tovrin {

// The compiled form of a user dictionary: every heard form replaced by its word, and every
// word heard in other letter case respelled as the dictionary writes it. Matching is
// whole-word (no letter, mark, number or underscore on either side), case-insensitive, and
// all rules run in one pass of one expression, longest heard form first. An immutable value,
// safe to share between threads.
class DictionaryReplacer {
public:
    struct Rule {
        std::string from; // one heard form, white space normalised
        std::string to;   // what replaces it
        bool operator==(const Rule&) const = default;
    };

    DictionaryReplacer()
        : DictionaryReplacer(std::vector<Rule>{}) {}
    explicit DictionaryReplacer(const UserDictionary& dictionary);
    explicit DictionaryReplacer(std::vector<Rule> rules);

    // The rules in matching order; rule i belongs to capture group i + 1.
    const std::vector<Rule>& rules() const { return m_rules; }
    // False when there is no rule or the expression did not compile.
    bool hasExpression() const { return m_regex != nullptr; }

    std::string apply(std::string_view text) const;

private:
    std::vector<Rule> m_rules;
    std::shared_ptr<const Regex> m_regex;
};

} // namespace tovrin
