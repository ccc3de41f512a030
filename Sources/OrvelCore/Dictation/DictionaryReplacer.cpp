#include "OrvelCore/Dictation/DictionaryReplacer.hpp"

#include <algorithm>

#include <unicode/unistr.h>

#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

std::vector<DictionaryReplacer::Rule> rulesOf(const UserDictionary& dictionary) {
    std::vector<DictionaryReplacer::Rule> rules;
    for (const UserDictionary::Replacement& replacement : dictionary.replacements) {
        const std::string target = trimmed(replacement.to);
        if (target.empty()) continue;
        for (const std::string& form : replacement.from)
            rules.push_back({form, target});
    }
    // A dictionary word heard in other letter case comes out spelled as in the dictionary.
    for (const std::string& term : dictionary.terms)
        rules.push_back({term, trimmed(term)});
    return rules;
}

std::string alternative(const std::string& from) {
    std::string pattern = "(";
    std::size_t start = 0;
    bool first = true;
    while (start <= from.size()) {
        const std::size_t end = from.find(' ', start);
        const std::string word = from.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!first) pattern += "\\s+";
        pattern += Regex::escapedPattern(word);
        first = false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pattern + ")";
}

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

DictionaryReplacer::DictionaryReplacer(const UserDictionary& dictionary)
    : DictionaryReplacer(rulesOf(dictionary)) {}

DictionaryReplacer::DictionaryReplacer(std::vector<Rule> rules) {
    for (Rule& rule : rules) {
        const std::string from = Unicode::joined(Unicode::words(rule.from), " ");
        if (from.empty() || rule.to.empty()) continue;
        const bool taken = std::any_of(m_rules.begin(), m_rules.end(),
                                       [&](const Rule& kept) { return Unicode::equalIgnoringCase(kept.from, from); });
        if (taken) continue;
        m_rules.push_back({from, std::move(rule.to)});
    }
    std::stable_sort(m_rules.begin(), m_rules.end(), [](const Rule& a, const Rule& b) {
        return Unicode::characterCount(a.from) > Unicode::characterCount(b.from);
    });
    if (m_rules.empty()) return;

    std::string alternatives;
    for (const Rule& rule : m_rules) {
        if (!alternatives.empty()) alternatives += "|";
        alternatives += alternative(rule.from);
    }
    const std::string pattern = "(?<![\\p{L}\\p{M}\\p{N}_])(?:" + alternatives + ")(?![\\p{L}\\p{M}\\p{N}_])";
    try {
        m_regex = std::make_shared<const Regex>(pattern, static_cast<unsigned>(Regex::Option::caseInsensitive));
    } catch (const RegexError&) {
        m_regex.reset(); // nothing is replaced
    }
}

std::string DictionaryReplacer::apply(std::string_view text) const {
    if (!m_regex || text.empty()) return std::string(text);
    const std::vector<Regex::Match> matches = m_regex->allMatches(text);
    if (matches.empty()) return std::string(text);

    // Offsets are UTF-16 code units; the text between matches is copied unchanged.
    const icu::UnicodeString source = utf16(text);
    icu::UnicodeString result;
    int32_t cursor = 0;
    for (const Regex::Match& match : matches) {
        std::size_t rule = 0;
        for (std::size_t group = 1; group < match.groups.size(); ++group) {
            if (match.groups[group]) {
                rule = group - 1;
                break;
            }
        }
        const auto start = static_cast<int32_t>(match.start);
        result.append(source, cursor, start - cursor);
        result.append(utf16(m_rules[rule].to));
        cursor = start + static_cast<int32_t>(match.length);
    }
    result.append(source, cursor, source.length() - cursor);
    std::string output;
    result.toUTF8String(output);
    return output;
}

} // namespace tovrin
