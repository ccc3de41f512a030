#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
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
// run time (a variable, a table's field) is not seen; a literal anywhere in a key argument
// is, so both sides of `done ? "Mark as Open" : "Mark as Done"` count.
//
// A function, constructor or lambda that hands one of its parameters straight to a lookup
// (or to another such function) is a lookup too, for that parameter: `new PillRow("Open at
// login", "Starts with…", …)` names two keys though the row looks them up only inside.
// Such forms are found from their definitions, so a new widget needs no list kept here.
// A qualified definition (`PillRow::PillRow`, `Sheet::setTitle`) counts in every file; a
// free function its own header declares, in the files including that header; a lambda or
// a helper in an anonymous namespace only in its file, where its short name is safe.
struct CallForm {
    std::set<std::size_t> keyArguments;
    std::size_t parameters = 0; // a call with more arguments is some other overload
};
using CallForms = std::map<std::string, CallForm>;

class KeyScanner {
public:
    // `header` is the file's own header: a free function it declares counts in the files
    // that include it.
    explicit KeyScanner(std::string text, const std::string& header = {}) : m_text(std::move(text)) {
        tokenize();
        for (std::size_t index = 0; index + 2 < m_tokens.size(); ++index)
            if (m_tokens[index].text == "#" && m_tokens[index + 1].text == "include" &&
                m_tokens[index + 2].kind == Token::Kind::literal)
                m_includes.push_back(m_tokens[index + 2].text);
        if (header.empty()) return;
        const KeyScanner declarations(header);
        for (std::size_t index = 0; index + 1 < declarations.m_tokens.size(); ++index)
            if (declarations.m_tokens[index].kind == Token::Kind::word && declarations.m_tokens[index + 1].text == "(")
                m_declared.insert(declarations.m_tokens[index].text);
    }

    static const CallForms& lookups() {
        static const CallForms forms = [] {
            CallForms result;
            for (const char* name :
                 {"localized", "localizedInContext", "localizedFormat", "localizedText", "localizedFromStringTable"})
                result[name] = {{0}, std::numeric_limits<std::size_t>::max()};
            return result;
        }();
        return forms;
    }

    const std::vector<std::string>& includes() const { return m_includes; }

    // Adds the forms this file defines, reading calls with the forms `visible` here: to
    // `shared`, `exported` (for the files including its header) or `local`. True when one was new.
    bool learnForms(const CallForms& visible, CallForms& shared, CallForms& exported, CallForms& local) const {
        bool learned = false;
        forEachCall(shared, visible, [&](std::size_t, const std::vector<Range>& arguments, const CallForm& form) {
            for (const std::size_t argument : form.keyArguments) {
                if (argument >= arguments.size()) continue;
                const auto parameter = parameterPassedIn(arguments[argument]);
                if (!parameter) continue;
                const auto found = definitionHolding(*parameter, arguments[argument].first);
                if (!found || lookups().contains(found->name)) continue;
                const bool declared = !found->hidden && m_declared.contains(found->name);
                CallForm& into = (found->qualified ? shared : declared ? exported : local)[found->name];
                into.parameters = std::max(into.parameters, found->parameters);
                learned |= into.keyArguments.insert(found->index).second;
            }
        });
        return learned;
    }

    // In the order they appear; a key with a context reads "<key> [<context>]".
    std::vector<std::string> keys(const CallForms& shared, const CallForms& local) const {
        std::vector<std::string> found;
        forEachCall(shared, local, [&](std::size_t name, const std::vector<Range>& arguments, const CallForm& form) {
            for (const std::size_t argument : form.keyArguments) {
                if (argument >= arguments.size()) continue;
                std::vector<std::string> keys = literals(arguments[argument]);
                std::erase(keys, std::string());
                if (m_tokens[name].text == "localizedInContext" && arguments.size() > 1) {
                    const auto contexts = literals(arguments[1]);
                    if (!contexts.empty())
                        for (auto& key : keys) key += " [" + contexts.front() + "]";
                }
                found.insert(found.end(), keys.begin(), keys.end());
            }
        });
        return found;
    }

private:
    struct Token {
        enum class Kind { word, literal, punctuation } kind;
        std::string text; // a literal's decoded value
    };
    using Range = std::pair<std::size_t, std::size_t>; // [first, last) of m_tokens

    struct Definition {
        std::string name;
        bool qualified = false;
        bool hidden = false;        // in an anonymous namespace
        std::size_t index = 0;      // of the parameter
        std::size_t parameters = 0; // in all
    };

    template <typename Visit>
    void forEachCall(const CallForms& shared, const CallForms& local, Visit visit) const {
        for (std::size_t index = 0; index + 1 < m_tokens.size(); ++index) {
            const Token& name = m_tokens[index];
            if (name.kind != Token::Kind::word || m_tokens[index + 1].text != "(") continue;
            const CallForm* form = nullptr;
            if (const auto found = local.find(name.text); found != local.end())
                form = &found->second;
            else if (const auto foundShared = shared.find(name.text); foundShared != shared.end())
                form = &foundShared->second;
            else if (const auto lookup = lookups().find(name.text); lookup != lookups().end())
                form = &lookup->second;
            if (!form) continue;
            const auto arguments = argumentsFrom(index + 2);
            if (arguments.empty() || arguments.size() > std::max<std::size_t>(form->parameters, 1)) continue;
            visit(index, arguments, *form);
        }
    }

    bool inAnonymousNamespace(std::size_t at) const {
        std::vector<bool> anonymous; // one per open brace
        for (std::size_t index = 0; index < at; ++index) {
            if (m_tokens[index].text == "{")
                anonymous.push_back(index > 0 && m_tokens[index - 1].text == "namespace");
            else if (m_tokens[index].text == "}" && !anonymous.empty())
                anonymous.pop_back();
        }
        return std::ranges::find(anonymous, true) != anonymous.end();
    }

    // The name an argument passes on as it stands (`title`, `*detail`), if it is one word.
    std::optional<std::string> parameterPassedIn(Range argument) const {
        if (argument.second - argument.first == 2 && m_tokens[argument.first].text == "*") ++argument.first;
        if (argument.second - argument.first != 1) return std::nullopt;
        const Token& token = m_tokens[argument.first];
        if (token.kind != Token::Kind::word) return std::nullopt;
        return token.text;
    }

    // The function whose parameter list declares `parameter` and whose body (or member
    // initializers) holds the token at `use`: the nearest declaration before it.
    std::optional<Definition> definitionHolding(const std::string& parameter, std::size_t use) const {
        for (std::size_t at = use; at-- > 1;) {
            const Token& token = m_tokens[at];
            if (token.kind != Token::Kind::word || token.text != parameter) continue;
            const std::string& next = m_tokens[at + 1].text;
            const Token& before = m_tokens[at - 1];
            // `for (const auto button : buttons)`: each of a list parameter's texts is a key.
            if (next == ":" && at + 3 < m_tokens.size() && m_tokens[at + 2].kind == Token::Kind::word &&
                m_tokens[at + 3].text == ")")
                return definitionHolding(m_tokens[at + 2].text, at);
            if (next != "," && next != ")" && next != "=") continue;
            if (before.kind != Token::Kind::word && before.text != "&" && before.text != "*" && before.text != ">")
                continue;
            return definitionAround(at, use);
        }
        return std::nullopt;
    }

    std::optional<Definition> definitionAround(std::size_t parameter, std::size_t use) const {
        std::size_t open = parameter;
        std::size_t index = 0;
        for (int depth = 0; open-- > 0;) {
            const std::string& text = m_tokens[open].text;
            if (m_tokens[open].kind != Token::Kind::punctuation) continue;
            if (text == ")" || text == "]" || text == "}" || text == ">") ++depth;
            else if ((text == "(" || text == "[" || text == "{" || text == "<") && depth > 0) --depth;
            else if (text == "(") break;
            else if (text == "," && depth == 0) ++index;
            else if (text == ";" || text == "{" || text == "}") return std::nullopt;
        }
        if (open == 0 || open == std::numeric_limits<std::size_t>::max()) return std::nullopt;
        const auto parameters = argumentsFrom(open + 1);
        if (parameters.empty()) return std::nullopt;
        const std::size_t close = parameters.back().second;
        // The use lies after the parameter list and before the body ends.
        int braces = 0;
        for (std::size_t at = close + 1; at < use; ++at) {
            if (m_tokens[at].text == "{") ++braces;
            if (m_tokens[at].text == "}" && --braces <= 0) {
                // `m_title{…},` or `m_title{…} {` still belong to the member initializers.
                const std::string& after = m_tokens[at + 1].text;
                if (braces < 0 || (after != "," && after != "{")) return std::nullopt;
            }
            if (m_tokens[at].text == ";" && braces == 0) return std::nullopt;
        }
        Definition found{{}, false, inAnonymousNamespace(open), index, parameters.size()};
        const Token& name = m_tokens[open - 1];
        static const std::set<std::string> keywords{"if",     "for",    "while",   "switch",
                                                    "catch", "return", "sizeof", "decltype"};
        if (name.kind == Token::Kind::word) {
            if (keywords.contains(name.text)) return std::nullopt; // a condition's declaration
            found.name = name.text;
            found.qualified = open >= 3 && m_tokens[open - 2].text == ":" && m_tokens[open - 3].text == ":";
            return found;
        }
        if (name.text != "]") return std::nullopt;
        // A lambda kept in a variable: `auto button = [&](std::string_view key) { … };`
        std::size_t capture = open - 1;
        while (capture > 0 && m_tokens[capture].text != "[") --capture;
        if (capture < 2 || m_tokens[capture - 1].text != "=" || m_tokens[capture - 2].kind != Token::Kind::word)
            return std::nullopt;
        found.name = m_tokens[capture - 2].text;
        return found;
    }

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
    std::set<std::string> m_declared; // function names the file's own header declares
    std::vector<std::string> m_includes;
};

struct Source {
    std::string text;
    std::string header;     // of a .cpp, its own .hpp beside it
    std::string headerPath; // as files include it
};

// The keys of each of a set of sources, once every form they define is known.
std::vector<std::vector<std::string>> keysOf(const std::vector<Source>& sources) {
    std::vector<KeyScanner> scanners;
    for (const Source& source : sources) scanners.emplace_back(source.text, source.header);
    CallForms shared;
    std::map<std::string, CallForms> exported; // by header path
    std::vector<CallForms> local(scanners.size());
    const auto visible = [&](std::size_t index) {
        CallForms forms = local[index];
        for (const auto& include : scanners[index].includes())
            if (const auto found = exported.find(include); found != exported.end())
                for (const auto& [name, form] : found->second) forms.try_emplace(name, form);
        return forms;
    };
    for (bool learned = true; learned;) {
        learned = false;
        for (std::size_t index = 0; index < scanners.size(); ++index)
            learned |= scanners[index].learnForms(visible(index), shared, exported[sources[index].headerPath],
                                                  local[index]);
    }
    std::vector<std::vector<std::string>> keys;
    for (std::size_t index = 0; index < scanners.size(); ++index)
        keys.push_back(scanners[index].keys(shared, visible(index)));
    return keys;
}

std::vector<std::string> scanned(const std::string& source) { return keysOf({{source, {}, {}}}).front(); }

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
        {"a constructor that looks its arguments up",
         R"(Row::Row(const std::string& label, std::optional<std::string> detail, QWidget* parent)
                : QWidget(parent), m_label(localizedText(label)) { show(localizedText(*detail)); }
            void build() { add(new Row("Open at login", "Starts with the computer", this)); })",
         {"Open at login", "Starts with the computer"}},
        {"only the arguments it looks up",
         R"(Pill::Pill(std::string_view title, std::string_view id) : m_title(localized(title)), m_id(id) {}
            auto* pill = new Pill("Title", "an-identifier");)",
         {"Title"}},
        {"a helper handing its argument on to another",
         R"(QWidget* row(std::string_view key) { return new Label(localizedText(key)); }
            QWidget* section(std::string_view heading, int) { return row(heading); }
            void build() { section("General", 1); })",
         {"General"}},
        {"a lambda kept in a variable",
         R"(auto button = [&](std::string_view key) { return new QuietButton(localizedText(key)); };
            button("Connect"); button(name);)",
         {"Connect"}},
        {"a parameter of an earlier function is not the looked-up word",
         R"(void setId(std::string_view title) { m_id = title; }
            void paint() { std::string title = m_title; draw(localized(title)); }
            void build() { setId("an-identifier"); })",
         {}},
        {"a declaration without a body defines nothing",
         R"(void setId(std::string_view title);
            QString text() const { return localizedText(title); }
            void build() { setId("an-identifier"); })",
         {}},
        {"each text of a list the function runs through",
         R"(Alert alert(std::string_view message, std::initializer_list<std::string_view> buttons) {
                for (const auto button : buttons) add(localized(button));
                return {localized(message)};
            }
            auto a = alert("Tovrin can’t record", {"Open Settings", "Cancel"});)",
         {"Tovrin can’t record", "Open Settings", "Cancel"}},
        {"a call with more arguments is another overload",
         R"(Chip::Chip(std::string_view title) : m_title(localizedText(title)) {}
            Chip::Chip(std::string_view id, int size, int tone) : m_id(id) {}
            new Chip("Shared"); new Chip("an-identifier", 2, 3);)",
         {"Shared"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanned(c.source), c.keys);
    }
}

TEST(SpanishKeys, aFreeFunctionCountsWhereItsHeaderIsIncluded) {
    // The header's `row` is another function: the helper of that name stays the file's own.
    const std::string header = "QWidget* placeholderScreen(const std::string& title); int row() const;";
    const Source definitions{R"(
        QWidget* placeholderScreen(const std::string& title) { return new Label(localizedText(title)); }
        namespace { QWidget* row(std::string_view key) { return new Label(localizedText(key)); } }
        void build() { row("Local row"); }
    )",
                             header, "Home/Views.hpp"};
    const Source including{R"(#include "Home/Views.hpp"
        void show() { placeholderScreen("Voice note"); row("an-identifier"); })",
                           {}, {}};
    const Source other{R"(void show() { placeholderScreen("an-identifier"); })", {}, {}};

    EXPECT_EQ(keysOf({definitions, including, other}),
              (std::vector<std::vector<std::string>>{{"Local row"}, {"Voice note"}, {}}));
}

// Every text the sources look up by a literal key has a Spanish entry, so a Spanish user
// never meets an English text next to Spanish ones. A failure names the key and its file:
// give the key its text in the built-in Spanish strings.
TEST(SpanishKeys, everyKeyTheSourcesLookUpHasASpanishText) {
    const StringTable table = readStringTable(spanishStringsFile());
    const std::filesystem::path sources = std::filesystem::path(TOVRIN_SOURCE_DIR) / "Sources";
    ASSERT_TRUE(std::filesystem::is_directory(sources)) << sources;

    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::vector<std::filesystem::path> files;
    std::vector<Source> texts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
        if (entry.path().filename() == "SpanishStrings.cpp") continue;
        files.push_back(std::filesystem::relative(entry.path(), sources));
        const auto header = std::filesystem::path(entry.path()).replace_extension(".hpp");
        const bool ownHeader = extension == ".cpp" && std::filesystem::exists(header);
        texts.push_back({read(entry.path()), ownHeader ? read(header) : std::string(),
                         ownHeader ? std::filesystem::relative(header, sources).string() : std::string()});
    }
    const auto keys = keysOf(texts);

    std::map<std::string, std::string> missing; // key -> the first file that uses it
    std::set<std::string> seen;
    for (std::size_t index = 0; index < files.size(); ++index) {
        for (const auto& key : keys[index]) {
            seen.insert(key);
            if (!table.contains(key)) missing.emplace(key, files[index].string());
        }
    }
    // The scan itself works: keys every build has are found.
    EXPECT_TRUE(seen.contains("Record Screen"));
    EXPECT_TRUE(seen.contains("Open [task state]"));
    EXPECT_TRUE(seen.contains("Open at login")); // handed to a settings row, looked up inside
    for (const auto& [key, file] : missing) ADD_FAILURE() << "no Spanish text for \"" << key << "\" (" << file << ")";
}

} // namespace
} // namespace tovrin
