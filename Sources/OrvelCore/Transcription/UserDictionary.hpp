#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The user dictionary: the words dictation should spell the user's way and, for some, the
// forms the speech model writes instead ("Replaces"). It lives in the plain text file
// "dictionary" in the config folder, which the user edits by hand: one word per row, its
// heard forms after two spaces or a tab, separated by commas; "#" starts a comment line.
struct UserDictionary {
    struct Replacement {
        std::vector<std::string> from; // the heard forms, as written
        std::string to;                // the word that replaces them
        bool operator==(const Replacement&) const = default;
    };

    // A place in a file, both counted from 1.
    struct Position {
        int line = 1;
        int column = 1;
        bool operator==(const Position&) const = default;
    };

    struct FileText {
        std::string text;
        int rows = 0;    // word rows written (not the header row)
        int skipped = 0; // entries that cannot be written
    };

    std::vector<std::string> terms; // every word, in file order, duplicates included
    std::vector<Replacement> replacements;
    std::map<std::string, std::string> examples; // never filled by the text file

    static UserDictionary empty() { return {}; }

    // Reads the text file's bytes. Throws DictionaryParseError. Pure.
    static UserDictionary parse(std::string_view bytes);

    // The file text for the terms and replacements (a word that is both is one row). Pure.
    static FileText fileText(const std::vector<std::string>& terms, const std::vector<Replacement>& replacements);

    // The text of a new dictionary file: the comment header, the header row and one example row.
    static const std::string& defaultFileText();

    // Reads the former JSON form ("terms", "replacements", "examples"). Throws
    // LegacyDictionaryError.
    static UserDictionary parseLegacy(std::string_view bytes);

    // The line and column (in characters) of a byte offset of the text.
    static Position position(std::string_view bytes, std::ptrdiff_t offset);

    // The example sentence for a language: the exact code, then its base ("en" of "en-GB"),
    // then the first key (in sorted order) with the same base. Keys compare in lower case;
    // blank sentences count as missing.
    static std::optional<std::string> exampleSentence(const std::optional<std::string>& language,
                                                      const std::map<std::string, std::string>& examples);
    // The same lookup, under the name the decoding prompt builder uses.
    static std::optional<std::string> example(const std::optional<std::string>& code,
                                              const std::map<std::string, std::string>& examples) {
        return exampleSentence(code, examples);
    }

    bool operator==(const UserDictionary&) const = default;
};

class DictionaryParseError final : public std::runtime_error {
public:
    enum class Case { missingSeparator, notText };

    static DictionaryParseError missingSeparator(int line);
    static DictionaryParseError notText();

    Case errorCase() const { return m_case; }
    int line() const { return m_line; }
    bool operator==(const DictionaryParseError& other) const {
        return m_case == other.m_case && m_line == other.m_line;
    }

private:
    DictionaryParseError(Case errorCase, int line, const std::string& text);
    Case m_case;
    int m_line;
};

class LegacyDictionaryError final : public std::runtime_error {
public:
    enum class Case { syntax, schema, notAnObject };

    static LegacyDictionaryError syntax(std::optional<UserDictionary::Position> position);
    static LegacyDictionaryError schema(std::string path, std::string problem);
    static LegacyDictionaryError notAnObject();

    Case errorCase() const { return m_case; }
    const std::optional<UserDictionary::Position>& position() const { return m_position; }
    const std::string& path() const { return m_path; }
    const std::string& problem() const { return m_problem; }

private:
    LegacyDictionaryError(Case errorCase, const std::string& text);
    Case m_case;
    std::optional<UserDictionary::Position> m_position;
    std::string m_path;
    std::string m_problem;
};

} // namespace tovrin
