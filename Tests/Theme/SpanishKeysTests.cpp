#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/StringTable.hpp"

namespace tovrin {
namespace {

// The keys a program's sources hand to the lookup functions, read the way the compiler
// reads them: comments skipped, adjacent literals joined, escapes decoded. A key chosen at
// run time (a variable, a table's field) is not seen; a literal anywhere in the first
// argument is, so both sides of `done ? "Mark as Open" : "Mark as Done"` count.
class KeyScanner {
public:
    explicit KeyScanner(std::string text) : m_text(std::move(text)) { tokenize(); }

    // In the order they appear; a key with a context reads "<key> [<context>]".
    std::vector<std::string> keys() const {
        static const std::set<std::string> lookups{"localized", "localizedInContext", "localizedFormat",
                                                   "localizedText", "localizedFromStringTable"};
        std::vector<std::string> found;
        for (std::size_t index = 0; index + 1 < m_tokens.size(); ++index) {
            const Token& name = m_tokens[index];
            if (name.kind != Token::Kind::word || !lookups.contains(name.text)) continue;
            if (m_tokens[index + 1].text != "(") continue;
            const auto arguments = argumentsFrom(index + 2);
            if (arguments.empty()) continue;
            std::vector<std::string> keys = literals(arguments[0]);
            if (name.text == "localizedInContext" && arguments.size() > 1) {
                const auto contexts = literals(arguments[1]);
                if (!contexts.empty())
                    for (auto& key : keys) key += " [" + contexts.front() + "]";
            }
            found.insert(found.end(), keys.begin(), keys.end());
        }
        return found;
    }

private:
    struct Token {
        enum class Kind { word, literal, punctuation } kind;
        std::string text; // a literal's decoded value
    };
    using Range = std::pair<std::size_t, std::size_t>; // [first, last) of m_tokens

    // The top-level arguments of the call whose first token is at `first`.
    std::vector<Range> argumentsFrom(std::size_t first) const {
        std::vector<Range> arguments;
        int depth = 0;
        std::size_t start = first;
        for (std::size_t index = first; index < m_tokens.size(); ++index) {
            const Token& token = m_tokens[index];
            if (token.kind != Token::Kind::punctuation) continue;
            if (token.text == "(" || token.text == "{" || token.text == "[") {
                ++depth;
            } else if (token.text == ")" || token.text == "}" || token.text == "]") {
                if (depth == 0) {
                    arguments.emplace_back(start, index);
                    return arguments;
                }
                --depth;
            } else if (token.text == "," && depth == 0) {
                arguments.emplace_back(start, index);
                start = index + 1;
            }
        }
        return arguments;
    }

    std::vector<std::string> literals(Range range) const {
        std::vector<std::string> joined;
        bool previousWasLiteral = false;
        for (std::size_t index = range.first; index < range.second; ++index) {
            const Token& token = m_tokens[index];
            const bool literal = token.kind == Token::Kind::literal;
            if (literal && previousWasLiteral)
                joined.back() += token.text;
            else if (literal)
                joined.push_back(token.text);
            previousWasLiteral = literal;
        }
        return joined;
    }

    static void appendUtf8(std::string& out, unsigned long code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // Reads the quoted literal at m_text[at] (a '"'), returns its value and moves `at` past it.
    std::string quoted(std::size_t& at) const {
        std::string value;
        ++at;
        while (at < m_text.size() && m_text[at] != '"') {
            if (m_text[at] != '\\') {
                value += m_text[at++];
                continue;
            }
            const char escape = m_text[at + 1];
            at += 2;
            switch (escape) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'u':
            case 'U': {
                const std::size_t digits = escape == 'u' ? 4 : 8;
                appendUtf8(value, std::stoul(m_text.substr(at, digits), nullptr, 16));
                at += digits;
                break;
            }
            default: value += escape; break;
            }
        }
        ++at;
        return value;
    }

    void tokenize() {
        const std::string& t = m_text;
        std::size_t at = 0;
        while (at < t.size()) {
            const char c = t[at];
            if (t.compare(at, 2, "//") == 0) {
                at = t.find('\n', at);
                if (at == std::string::npos) break;
            } else if (t.compare(at, 2, "/*") == 0) {
                at = t.find("*/", at + 2);
                if (at == std::string::npos) break;
                at += 2;
            } else if (c == 'R' && at + 1 < t.size() && t[at + 1] == '"' &&
                       (at == 0 || !(std::isalnum(static_cast<unsigned char>(t[at - 1])) || t[at - 1] == '_'))) {
                const std::size_t open = t.find('(', at);
                if (open == std::string::npos) break;
                const std::string close = ")" + t.substr(at + 2, open - at - 2) + "\"";
                const std::size_t end = t.find(close, open);
                if (end == std::string::npos) break;
                m_tokens.push_back({Token::Kind::literal, t.substr(open + 1, end - open - 1)});
                at = end + close.size();
            } else if (c == '"') {
                m_tokens.push_back({Token::Kind::literal, quoted(at)});
            } else if (c == '\'') {
                const std::size_t end = t.find('\'', at + (t[at + 1] == '\\' ? 3 : 2));
                if (end == std::string::npos) break;
                at = end + 1;
            } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                // A number may hold digit separators (1'000), which open no character literal.
                const bool number = std::isdigit(static_cast<unsigned char>(c));
                const std::size_t start = at;
                while (at < t.size() && (std::isalnum(static_cast<unsigned char>(t[at])) || t[at] == '_' ||
                                         (number && t[at] == '\'')))
                    ++at;
                m_tokens.push_back({Token::Kind::word, t.substr(start, at - start)});
            } else {
                if (!std::isspace(static_cast<unsigned char>(c))) m_tokens.push_back({Token::Kind::punctuation, {c}});
                ++at;
            }
        }
    }

    std::string m_text;
    std::vector<Token> m_tokens;
};

std::vector<std::string> scanned(const std::string& source) { return KeyScanner(source).keys(); }

TEST(SpanishKeys, theScannerReadsKeysAsTheCompilerWould) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"a plain call", R"(auto a = localized("Record");)", {"Record"}},
        {"both sides of a choice", R"(localized(done ? "Mark as Open" : "Mark as Done"))",
         {"Mark as Open", "Mark as Done"}},
        {"a format's arguments are not keys", R"(localizedFormat("Go to %@", {clockText(65), "x"}))", {"Go to %@"}},
        {"adjacent literals join", "localized(\"Part one, \"\n    \"part two\")", {"Part one, part two"}},
        {"escapes are decoded", R"(localized("Couldn\u2019t \"save\""))", {"Couldn\u2019t \"save\""}},
        {"a context is added to the key", R"(localizedInContext("Open", "task state"))", {"Open [task state]"}},
        {"a key chosen at run time is not seen", R"(localized(m_title); localized(std::string_view key))", {}},
        {"comments are skipped", "// localized(\"In a comment\")\n/* localized(\"Also\") */ localized(\"Real\")",
         {"Real"}},
        {"a URL in a literal is no comment", R"(open("https://x"); localized("After"))", {"After"}},
        {"character literals do not open a string", R"(c == '"' ? localized("Quote") : x)", {"Quote"}},
        {"digit separators are no character literal", R"(n = 1'000; localized("Thousand"); c = 'x')", {"Thousand"}},
        {"the UI's wrapper is a lookup too", R"(localizedText("Search"))", {"Search"}},
        {"a longer name is another function", R"(localizedDate(date, "EEEdMMM"))", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanned(c.source), c.keys);
    }
}

// Every text the sources look up by a literal key has a Spanish entry, so a Spanish user
// never meets an English text next to Spanish ones. A failure names the key and its file:
// give the key its text in the built-in Spanish strings.
TEST(SpanishKeys, everyKeyTheSourcesLookUpHasASpanishText) {
    const StringTable table = readStringTable(spanishStringsFile());
    const std::filesystem::path sources = std::filesystem::path(TOVRIN_SOURCE_DIR) / "Sources";
    ASSERT_TRUE(std::filesystem::is_directory(sources)) << sources;

    std::map<std::string, std::string> missing; // key -> the first file that uses it
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
        if (entry.path().filename() == "SpanishStrings.cpp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& key : scanned(text.str())) {
            seen.insert(key);
            if (!table.contains(key))
                missing.emplace(key, std::filesystem::relative(entry.path(), sources).string());
        }
    }
    // The scan itself works: keys every build has are found.
    EXPECT_TRUE(seen.contains("Record Screen"));
    EXPECT_TRUE(seen.contains("Open [task state]"));
    for (const auto& [key, file] : missing) ADD_FAILURE() << "no Spanish text for \"" << key << "\" (" << file << ")";
}

} // namespace
} // namespace tovrin
