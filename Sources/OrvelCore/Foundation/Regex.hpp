#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace tovrin {

// A compiled regular expression with ICU's syntax and Unicode semantics (\p{L}, look-behind,
// case folding). Texts go in and out as UTF-8; offsets in a `Match` count UTF-16 code units,
// the unit the stored offsets of this program use. A compiled pattern is immutable and may be
// shared between threads.
class Regex {
public:
    enum class Option : unsigned { none = 0, caseInsensitive = 1, multiline = 2, dotMatchesNewlines = 4 };

    struct Match {
        std::size_t start = 0;                          // UTF-16 offset of the match
        std::size_t length = 0;                         // UTF-16 length of the match
        std::vector<std::optional<std::string>> groups; // group 0 is the whole match
    };

    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned options = 0);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    bool search(std::string_view text) const;
    std::optional<Match> firstMatch(std::string_view text) const;
    std::vector<Match> allMatches(std::string_view text) const;

    // Replaces every match with the template, in which $1 stands for the first group and
    // \$ for a dollar sign.
    std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;

    // The pattern that matches `literal` exactly, every metacharacter quoted.
    static std::string escapedPattern(std::string_view literal);
    // The template that inserts `literal` as it stands.
    static std::string escapedTemplate(std::string_view literal);

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
};

class RegexError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
