#include "OrvelCore/Transcription/UserDictionary.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

using Unicode::codePoints;

bool isNewline(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tabs and the Unicode space separators.
bool isColumnSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::u32string trimmedColumn(std::u32string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isColumnSpace(text[start]))
        ++start;
    while (end > start && isColumnSpace(text[end - 1]))
        --end;
    return std::u32string(text.substr(start, end - start));
}

std::vector<std::u32string> lines(std::u32string_view text) {
    std::vector<std::u32string> result;
    std::u32string line;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char32_t c = text[index];
        if (!isNewline(c)) {
            line.push_back(c);
            continue;
        }
        if (c == U'\r' && index + 1 < text.size() && text[index + 1] == U'\n') ++index;
        result.push_back(std::move(line));
        line.clear();
    }
    result.push_back(std::move(line));
    return result;
}

std::vector<std::u32string> split(std::u32string_view text, char32_t separator) {
    std::vector<std::u32string> pieces;
    std::u32string piece;
    for (char32_t c : text) {
        if (c == separator) {
            pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

std::string padded(const std::string& word, std::size_t width) {
    const std::size_t count = Unicode::characterCount(word);
    return word + std::string(count < width ? width - count : 0, ' ');
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The first non-empty piece of a language code split at "-" and "_", or the code itself.
std::string baseOf(const std::string& code) {
    std::size_t start = 0;
    while (start <= code.size()) {
        const std::size_t end = code.find_first_of("-_", start);
        const std::string piece = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) return piece;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return code;
}

// Lower-case for language keys; the Unicode lower-casing is the ASCII one for codes, and
// keys that are not plain codes only need a consistent form.
std::string lowercasedKey(std::string_view key) {
    return lowercased(key);
}

} // namespace

DictionaryParseError::DictionaryParseError(Case errorCase, int line, const std::string& text)
    : std::runtime_error(text)
    , m_case(errorCase)
    , m_line(line) {}

DictionaryParseError DictionaryParseError::missingSeparator(int line) {
    return DictionaryParseError(Case::missingSeparator, line,
                                "line " + std::to_string(line) +
                                    ": separate the word from Replaces with two spaces or a tab");
}

DictionaryParseError DictionaryParseError::notText() {
    return DictionaryParseError(Case::notText, 0, "not UTF-8 text");
}

UserDictionary UserDictionary::parse(std::string_view bytes) {
    if (!Unicode::isValidUTF8(bytes)) throw DictionaryParseError::notText();
    std::u32string text = codePoints(bytes);
    if (!text.empty() && text.front() == U'\uFEFF') text.erase(0, 1);

    UserDictionary dictionary;
    int lineNumber = 0;
    for (const std::u32string& rawLine : lines(text)) {
        lineNumber += 1;
        const std::u32string line = trimmedColumn(rawLine);
        if (line.empty() || line.front() == U'#') continue;

        std::size_t separator = std::u32string::npos;
        for (std::size_t index = 0; index < line.size(); ++index) {
            if (line[index] == U'\t' || (line[index] == U' ' && index + 1 < line.size() && line[index + 1] == U' ')) {
                separator = index;
                break;
            }
        }
        std::u32string word = line;
        std::optional<std::u32string> replaces;
        if (separator != std::u32string::npos) {
            word = trimmedColumn(std::u32string_view(line).substr(0, separator));
            std::u32string column = trimmedColumn(std::u32string_view(line).substr(separator));
            if (!column.empty()) replaces = std::move(column);
        }
        const std::string wordText = Unicode::fromCodePoints(word);
        if (replaces && Unicode::equalIgnoringCase(wordText, "Word") &&
            Unicode::equalIgnoringCase(Unicode::fromCodePoints(*replaces), "Replaces")) {
            continue;
        }
        if (word.find(U',') != std::u32string::npos) throw DictionaryParseError::missingSeparator(lineNumber);

        std::vector<std::string> heard;
        if (replaces) {
            for (const std::u32string& piece : split(*replaces, U',')) {
                const std::u32string form = trimmedColumn(piece);
                if (!form.empty()) heard.push_back(Unicode::fromCodePoints(form));
            }
        }
        dictionary.terms.push_back(wordText);
        if (!heard.empty()) dictionary.replacements.push_back({std::move(heard), wordText});
    }
    return dictionary;
}

UserDictionary::FileText UserDictionary::fileText(const std::vector<std::string>& terms,
                                                  const std::vector<Replacement>& replacements) {
    std::vector<std::string> words;
    std::map<std::string, std::vector<std::string>> forms;
    int skipped = 0;

    const auto add = [&](const std::string& rawWord, const std::vector<std::string>& heard) {
        const std::string word = Unicode::joined(Unicode::words(rawWord), " ");
        if (word.empty()) return;
        if (word.find(',') != std::string::npos || word.front() == '#') {
            skipped += 1;
            return;
        }
        if (!forms.contains(word)) {
            words.push_back(word);
            forms[word];
        }
        std::vector<std::string>& kept = forms[word];
        for (const std::string& rawForm : heard) {
            const std::string form = Unicode::joined(Unicode::words(rawForm), " ");
            if (form.empty()) continue;
            if (form.find(',') != std::string::npos) {
                skipped += 1;
                continue;
            }
            if (std::find(kept.begin(), kept.end(), form) != kept.end()) continue;
            kept.push_back(form);
        }
    };
    for (const std::string& term : terms)
        add(term, {});
    for (const Replacement& replacement : replacements)
        add(replacement.to, replacement.from);

    std::size_t width = 4;
    for (const std::string& word : words)
        width = std::max(width, Unicode::characterCount(word));
    width += 4;

    std::string text = "# Words Orvel should spell your way. Replaces lists what it writes instead.\n"
                       "# Separate the columns with two spaces or a tab.\n"
                       "\n";
    text += padded("Word", width) + "Replaces\n";
    for (const std::string& word : words) {
        const std::vector<std::string>& heard = forms[word];
        if (heard.empty()) {
            text += word + "\n";
            continue;
        }
        std::string joined;
        for (const std::string& form : heard) {
            if (!joined.empty()) joined += ", ";
            joined += form;
        }
        text += padded(word, width) + joined + "\n";
    }
    return {std::move(text), static_cast<int>(words.size()), skipped};
}

const std::string& UserDictionary::defaultFileText() {
    static const std::string text = fileText({"JavaScript"}, {{{"java script"}, "JavaScript"}}).text;
    return text;
}

std::optional<std::string> UserDictionary::exampleSentence(const std::optional<std::string>& language,
                                                           const std::map<std::string, std::string>& examples) {
    if (!language || language->empty()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, sentence] : examples) {
        std::string text = trimmed(sentence);
        if (!text.empty()) pairs.emplace_back(lowercasedKey(key), std::move(text));
    }
    // Keys in ascending order of their Unicode scalars: UTF-8 bytes sort the same way.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string code = lowercasedKey(*language);
    const std::string base = baseOf(code);
    for (const auto& [key, sentence] : pairs) {
        if (key == code) return sentence;
    }
    for (const auto& [key, sentence] : pairs) {
        if (key == base) return sentence;
    }
    for (const auto& [key, sentence] : pairs) {
        if (baseOf(key) == base) return sentence;
    }
    return std::nullopt;
}

// The former JSON form.

LegacyDictionaryError::LegacyDictionaryError(Case errorCase, const std::string& text)
    : std::runtime_error(text)
    , m_case(errorCase) {}

LegacyDictionaryError LegacyDictionaryError::syntax(std::optional<UserDictionary::Position> position) {
    LegacyDictionaryError error(Case::syntax, position ? "invalid JSON at line " + std::to_string(position->line) +
                                                             ", column " + std::to_string(position->column)
                                                       : "invalid JSON");
    error.m_position = position;
    return error;
}

LegacyDictionaryError LegacyDictionaryError::schema(std::string path, std::string problem) {
    LegacyDictionaryError error(Case::schema, path + ": " + problem);
    error.m_path = std::move(path);
    error.m_problem = std::move(problem);
    return error;
}

LegacyDictionaryError LegacyDictionaryError::notAnObject() {
    return LegacyDictionaryError(Case::notAnObject, "the top level must be an object");
}

UserDictionary::Position UserDictionary::position(std::string_view bytes, std::ptrdiff_t offset) {
    const std::size_t end =
        static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(offset, 0, std::ptrdiff_t(bytes.size())));
    const std::string_view before = bytes.substr(0, end);
    const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lastBreak = before.rfind('\n');
    const std::string_view start = before.substr(lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
    const std::size_t characters = Unicode::isValidUTF8(start) ? Unicode::characterCount(start) : start.size();
    return {line, 1 + static_cast<int>(characters)};
}

namespace {

const char* kindOf(const Json& value) {
    if (value.is_string()) return "a string";
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    return "a value";
}

// Fails with the path and the problem when `value` is not of the expected kind.
void expect(const Json& value, const Json& sample, const std::string& path) {
    const bool matches = (sample.is_string() && value.is_string()) || (sample.is_array() && value.is_array()) ||
                         (sample.is_object() && value.is_object());
    if (matches) return;
    const std::string kind = kindOf(sample);
    if (value.is_null()) throw LegacyDictionaryError::schema(path, "expected " + kind + ", found null");
    throw LegacyDictionaryError::schema(path, "expected " + kind);
}

std::vector<std::string> strings(const Json& array, const std::string& path) {
    expect(array, Json::array(), path);
    std::vector<std::string> result;
    for (std::size_t index = 0; index < array.size(); ++index) {
        const std::string itemPath = path + "[" + std::to_string(index) + "]";
        expect(array[index], Json(""), itemPath);
        result.push_back(array[index].get<std::string>());
    }
    return result;
}

} // namespace

UserDictionary UserDictionary::parseLegacy(std::string_view bytes) {
    if (const auto tooDeep = json::tooDeepAt(bytes)) {
        throw LegacyDictionaryError::syntax(position(bytes, static_cast<std::ptrdiff_t>(*tooDeep)));
    }
    Json document;
    try {
        document = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& error) {
        // The parser counts the bytes it read, the offending one included.
        const auto offset = static_cast<std::ptrdiff_t>(error.byte) - 1;
        throw LegacyDictionaryError::syntax(position(bytes, offset));
    } catch (const Json::exception&) {
        throw LegacyDictionaryError::syntax(std::nullopt); // a number no double can hold
    }
    if (!document.is_object()) throw LegacyDictionaryError::notAnObject();

    UserDictionary dictionary;
    // An optional key that is missing or null means empty.
    if (const auto terms = document.find("terms"); terms != document.end() && !terms->is_null()) {
        dictionary.terms = strings(*terms, "terms");
    }
    if (const auto list = document.find("replacements"); list != document.end() && !list->is_null()) {
        expect(*list, Json::array(), "replacements");
        for (std::size_t index = 0; index < list->size(); ++index) {
            const std::string path = "replacements[" + std::to_string(index) + "]";
            const Json& entry = (*list)[index];
            expect(entry, Json::object(), path);
            Replacement replacement;
            const auto from = entry.find("from");
            if (from == entry.end()) throw LegacyDictionaryError::schema(path + ".from", "missing");
            replacement.from = strings(*from, path + ".from");
            const auto to = entry.find("to");
            if (to == entry.end()) throw LegacyDictionaryError::schema(path + ".to", "missing");
            expect(*to, Json(""), path + ".to");
            replacement.to = to->get<std::string>();
            dictionary.replacements.push_back(std::move(replacement));
        }
    }
    if (const auto examples = document.find("examples"); examples != document.end() && !examples->is_null()) {
        expect(*examples, Json::object(), "examples");
        for (const auto& [key, value] : examples->items()) {
            expect(value, Json(""), "examples." + key);
            dictionary.examples[key] = value.get<std::string>();
        }
    }
    return dictionary;
}

} // namespace tovrin
