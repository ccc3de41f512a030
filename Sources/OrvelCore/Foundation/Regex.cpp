#include "OrvelCore/Foundation/Regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

uint32_t icuFlags(unsigned options) {
    uint32_t flags = 0;
    if (options & static_cast<unsigned>(Regex::Option::caseInsensitive)) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & static_cast<unsigned>(Regex::Option::multiline)) flags |= UREGEX_MULTILINE;
    if (options & static_cast<unsigned>(Regex::Option::dotMatchesNewlines)) flags |= UREGEX_DOTALL;
    return flags;
}

class Matcher {
public:
    Matcher(const icu::RegexPattern& pattern, std::string_view text)
        : m_text(Unicode::toICU(text)) {
        UErrorCode status = U_ZERO_ERROR;
        m_matcher.reset(pattern.matcher(m_text, status));
        if (U_FAILURE(status)) throw RegexError(std::string("regular expression: ") + u_errorName(status));
    }

    bool find() {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = m_matcher->find(status);
        return U_SUCCESS(status) && found;
    }

    Regex::Match current() {
        UErrorCode status = U_ZERO_ERROR;
        Regex::Match match;
        const int32_t start = m_matcher->start(status);
        const int32_t end = m_matcher->end(status);
        match.start = static_cast<std::size_t>(start);
        match.length = static_cast<std::size_t>(end - start);
        for (int32_t group = 0; group <= m_matcher->groupCount(); ++group) {
            status = U_ZERO_ERROR;
            const int32_t groupStart = m_matcher->start(group, status);
            if (U_FAILURE(status) || groupStart < 0) {
                match.groups.emplace_back(std::nullopt);
                continue;
            }
            match.groups.emplace_back(Unicode::fromICU(m_matcher->group(group, status)));
        }
        return match;
    }

    icu::RegexMatcher& get() { return *m_matcher; }

private:
    icu::UnicodeString m_text;
    std::unique_ptr<icu::RegexMatcher> m_matcher;
};

} // namespace

Regex::Regex(std::string_view pattern, unsigned options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    m_pattern.reset(icu::RegexPattern::compile(Unicode::toICU(pattern), icuFlags(options), parseError, status));
    if (U_FAILURE(status)) {
        throw RegexError("regular expression does not compile (" + std::string(u_errorName(status)) +
                         "): " + std::string(pattern));
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const {
    Matcher matcher(*m_pattern, text);
    return matcher.find();
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    Matcher matcher(*m_pattern, text);
    if (!matcher.find()) return std::nullopt;
    return matcher.current();
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    Matcher matcher(*m_pattern, text);
    std::vector<Match> matches;
    while (matcher.find())
        matches.push_back(matcher.current());
    return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
    Matcher matcher(*m_pattern, text);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = matcher.get().replaceAll(Unicode::toICU(replacementTemplate), status);
    if (U_FAILURE(status)) throw RegexError(std::string("regular expression replacement: ") + u_errorName(status));
    return Unicode::fromICU(result);
}

std::string Regex::escapedPattern(std::string_view literal) {
    static constexpr std::string_view metacharacters = "\\^$.|?*+()[]{}/-#&~ ";
    std::string escaped;
    for (const char character : literal) {
        if (metacharacters.find(character) != std::string_view::npos) escaped += '\\';
        escaped += character;
    }
    return escaped;
}

std::string Regex::escapedTemplate(std::string_view literal) {
    std::string escaped;
    for (const char character : literal) {
        if (character == '\\' || character == '$') escaped += '\\';
        escaped += character;
    }
    return escaped;
}

} // namespace tovrin
