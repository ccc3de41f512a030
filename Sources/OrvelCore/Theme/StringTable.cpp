#include "OrvelCore/Theme/StringTable.hpp"

#include <cstdint>
#include <exception>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

[[noreturn]] void fail(std::size_t line, const std::string& what) {
    throw StringTableError("line " + std::to_string(line) + ": " + what);
}

void appendCodePoint(std::string& text, char32_t codePoint) {
    text += Unicode::fromCodePoints(std::u32string_view(&codePoint, 1));
}

std::size_t lineAt(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t index = 0; index < offset && index < text.size(); ++index)
        if (text[index] == '\n') ++line;
    return line;
}

// The text as UTF-8, without its byte order mark.
std::string asUTF8(std::string_view bytes) {
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const bool little = starts("\xFF\xFE");
    if (little || starts("\xFE\xFF")) {
        bytes.remove_prefix(2);
        if (bytes.size() % 2 != 0) throw StringTableError("line 1: the UTF-16 text has an odd number of bytes");
        std::u16string units;
        units.reserve(bytes.size() / 2);
        for (std::size_t index = 0; index < bytes.size(); index += 2) {
            const auto first = static_cast<std::uint8_t>(bytes[index]);
            const auto second = static_cast<std::uint8_t>(bytes[index + 1]);
            units.push_back(static_cast<char16_t>(little ? (second << 8 | first) : (first << 8 | second)));
        }
        return Unicode::fromUTF16(units);
    }
    if (!Unicode::isValidUTF8(bytes))
        throw StringTableError("line " + std::to_string(lineAt(bytes, 0)) + ": the text is not UTF-8");
    return std::string(bytes);
}

// "key" = "value"; entries, as the strings files of a translation are written.
class StringsReader {
public:
    explicit StringsReader(std::string_view text)
        : m_text(text) {}

    StringTable read() {
        StringTable table;
        for (skipSpace(); m_offset < m_text.size(); skipSpace()) {
            std::string key = readToken("a key");
            skipSpace();
            if (peek() == ';') { // a key alone stands for itself
                ++m_offset;
                table.insert_or_assign(key, key);
                continue;
            }
            expect('=', "\"=\" after the key");
            skipSpace();
            std::string value = readToken("a value");
            skipSpace();
            expect(';', "\";\" after the value");
            table.insert_or_assign(std::move(key), std::move(value));
        }
        return table;
    }

private:
    char peek() const { return m_offset < m_text.size() ? m_text[m_offset] : '\0'; }
    std::size_t line() const { return lineAt(m_text, m_offset); }

    void expect(char wanted, const char* what) {
        if (peek() != wanted) fail(line(), std::string("expected ") + what);
        ++m_offset;
    }

    void skipSpace() {
        while (m_offset < m_text.size()) {
            const char next = m_text[m_offset];
            if (next == ' ' || next == '\t' || next == '\n' || next == '\r') {
                ++m_offset;
            } else if (m_text.substr(m_offset, 2) == "//") {
                const auto end = m_text.find('\n', m_offset);
                m_offset = end == std::string_view::npos ? m_text.size() : end;
            } else if (m_text.substr(m_offset, 2) == "/*") {
                const auto end = m_text.find("*/", m_offset + 2);
                if (end == std::string_view::npos) fail(line(), "a comment is not closed");
                m_offset = end + 2;
            } else {
                return;
            }
        }
    }

    static bool isBareCharacter(char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
               (character >= '0' && character <= '9') || character == '_' || character == '.' ||
               character == '$' || character == ':' || character == '/' || character == '-';
    }

    std::string readToken(const char* what) {
        if (peek() == '"') return readQuoted();
        const std::size_t start = m_offset;
        while (m_offset < m_text.size() && isBareCharacter(m_text[m_offset])) ++m_offset;
        if (m_offset == start) fail(line(), std::string("expected ") + what);
        return std::string(m_text.substr(start, m_offset - start));
    }

    unsigned hexDigits(std::size_t count) {
        unsigned value = 0;
        for (std::size_t index = 0; index < count; ++index, ++m_offset) {
            const char digit = peek();
            value <<= 4;
            if (digit >= '0' && digit <= '9') value |= static_cast<unsigned>(digit - '0');
            else if (digit >= 'a' && digit <= 'f') value |= static_cast<unsigned>(digit - 'a' + 10);
            else if (digit >= 'A' && digit <= 'F') value |= static_cast<unsigned>(digit - 'A' + 10);
            else fail(line(), "\\U needs four hexadecimal digits");
        }
        return value;
    }

    // One \Uxxxx escape, joined with a following low surrogate escape when it starts a pair.
    char32_t unicodeEscape() {
        const unsigned first = hexDigits(4);
        if (first < 0xD800 || first > 0xDFFF) return first;
        if (first > 0xDBFF || m_text.substr(m_offset, 2) != "\\U") fail(line(), "a \\U escape is half a surrogate pair");
        m_offset += 2;
        const unsigned second = hexDigits(4);
        if (second < 0xDC00 || second > 0xDFFF) fail(line(), "a \\U escape is half a surrogate pair");
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }

    std::string readQuoted() {
        const std::size_t openLine = line();
        ++m_offset;
        std::string value;
        while (true) {
            if (m_offset >= m_text.size()) fail(openLine, "a quoted text is not closed");
            const char next = m_text[m_offset++];
            if (next == '"') return value;
            if (next != '\\') {
                value += next;
                continue;
            }
            if (m_offset >= m_text.size()) fail(openLine, "a quoted text is not closed");
            const char escaped = m_text[m_offset++];
            switch (escaped) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '0': value += '\0'; break;
            case 'U':
            case 'u': appendCodePoint(value, unicodeEscape()); break;
            default: value += escaped; break; // \" \\ \' and any other character stand for themselves
            }
        }
    }

    std::string_view m_text;
    std::size_t m_offset = 0;
};

// The part of XML an exported property list of strings uses.
class PropertyListReader {
public:
    explicit PropertyListReader(std::string_view text)
        : m_text(text) {}

    StringTable read() {
        skipMarkup();
        openTag("plist");
        skipMarkup();
        StringTable table;
        if (tryEmpty("dict")) {
            // an empty table
        } else {
            openTag("dict");
            while (true) {
                skipMarkup();
                if (tryClose("dict")) break;
                std::string key = element("key");
                skipMarkup();
                std::string value = element("string");
                table.insert_or_assign(std::move(key), std::move(value));
            }
        }
        skipMarkup();
        if (!tryClose("plist")) fail(line(), "expected </plist>");
        skipMarkup();
        if (m_offset != m_text.size()) fail(line(), "text after </plist>");
        return table;
    }

private:
    std::size_t line() const { return lineAt(m_text, m_offset); }
    bool startsWith(std::string_view what) const { return m_text.substr(m_offset, what.size()) == what; }

    // White space, the XML declaration, a document type and comments.
    void skipMarkup() {
        while (m_offset < m_text.size()) {
            const char next = m_text[m_offset];
            if (next == ' ' || next == '\t' || next == '\n' || next == '\r') {
                ++m_offset;
                continue;
            }
            const char* end = startsWith("<?") ? "?>" : startsWith("<!--") ? "-->" : startsWith("<!") ? ">" : nullptr;
            if (!end) return;
            const auto found = m_text.find(end, m_offset + 2);
            if (found == std::string_view::npos) fail(line(), "markup is not closed");
            m_offset = found + std::string_view(end).size();
        }
    }

    // "<name" with any attributes up to ">" (or "/>" when `empty`).
    bool tryTag(std::string_view prefix, std::string_view name, bool empty) {
        const std::string opening = std::string(prefix) + std::string(name);
        if (!startsWith(opening)) return false;
        const std::size_t after = m_offset + opening.size();
        if (after >= m_text.size()) return false;
        const char next = m_text[after];
        if (next != '>' && next != ' ' && next != '/' && next != '\t' && next != '\n' && next != '\r') return false;
        const auto close = m_text.find('>', after);
        if (close == std::string_view::npos) fail(line(), "a tag is not closed");
        const bool selfClosing = m_text[close - 1] == '/';
        if (selfClosing != empty) return false;
        m_offset = close + 1;
        return true;
    }

    void openTag(std::string_view name) {
        if (!tryTag("<", name, false)) fail(line(), "expected <" + std::string(name) + ">");
    }
    bool tryEmpty(std::string_view name) { return tryTag("<", name, true); }
    bool tryClose(std::string_view name) { return tryTag("</", name, false); }

    std::string element(std::string_view name) {
        if (tryEmpty(name)) return {};
        openTag(name);
        const std::string closing = "</" + std::string(name) + ">";
        const auto end = m_text.find(closing, m_offset);
        if (end == std::string_view::npos) fail(line(), "expected " + closing);
        const std::string_view raw = m_text.substr(m_offset, end - m_offset);
        if (raw.find('<') != std::string_view::npos) fail(line(), "<" + std::string(name) + "> holds markup");
        std::string value = unescaped(raw);
        m_offset = end + closing.size();
        return value;
    }

    std::string unescaped(std::string_view raw) const {
        std::string value;
        for (std::size_t index = 0; index < raw.size(); ++index) {
            if (raw[index] != '&') {
                value += raw[index];
                continue;
            }
            const auto end = raw.find(';', index);
            if (end == std::string_view::npos) fail(line(), "an entity is not closed");
            const std::string_view entity = raw.substr(index + 1, end - index - 1);
            if (entity == "amp") value += '&';
            else if (entity == "lt") value += '<';
            else if (entity == "gt") value += '>';
            else if (entity == "quot") value += '"';
            else if (entity == "apos") value += '\'';
            else if (entity.size() > 1 && entity[0] == '#') value += numericEntity(entity.substr(1));
            else fail(line(), "unknown entity &" + std::string(entity) + ";");
            index = end;
        }
        return value;
    }

    std::string numericEntity(std::string_view digits) const {
        const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
        if (hex) digits.remove_prefix(1);
        if (digits.empty() || digits.size() > 8) fail(line(), "a character reference is not a number");
        std::uint32_t value = 0;
        for (const char digit : digits) {
            int part = -1;
            if (digit >= '0' && digit <= '9') part = digit - '0';
            else if (hex && digit >= 'a' && digit <= 'f') part = digit - 'a' + 10;
            else if (hex && digit >= 'A' && digit <= 'F') part = digit - 'A' + 10;
            if (part < 0) fail(line(), "a character reference is not a number");
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(part);
        }
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            fail(line(), "a character reference names no character");
        std::string text;
        appendCodePoint(text, static_cast<char32_t>(value));
        return text;
    }

    std::string_view m_text;
    std::size_t m_offset = 0;
};

} // namespace

StringTable readStringTable(std::string_view bytes) {
    const std::string text = asUTF8(bytes);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text.compare(first, 5, "<?xml") == 0) return PropertyListReader(text).read();
    if (first != std::string::npos && text.compare(first, 6, "<plist") == 0) return PropertyListReader(text).read();
    if (first != std::string::npos && text.compare(first, 9, "<!DOCTYPE") == 0) return PropertyListReader(text).read();
    return StringsReader(text).read();
}

StringTable readStringTableFile(const std::filesystem::path& path) {
    std::optional<std::string> bytes;
    try {
        bytes = readFile(path);
    } catch (const std::exception& error) {
        throw StringTableError(path.string() + ": " + error.what());
    }
    if (!bytes) throw StringTableError(path.string() + ": no such file");
    try {
        return readStringTable(*bytes);
    } catch (const StringTableError& error) {
        throw StringTableError(path.string() + ", " + error.what());
    }
}

} // namespace tovrin
