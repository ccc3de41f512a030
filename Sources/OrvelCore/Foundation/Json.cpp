#include "OrvelCore/Foundation/Json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "OrvelCore/Foundation/ByteScan.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

// Appends `text` to `out` as valid UTF-8, each ill-formed sequence replaced by U+FFFD.
void appendValidUTF8(std::string& out, std::string_view text, bool escapeSlashes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t index = 0;
    while (index < text.size()) {
        // Runs that need no escape go over in one append: texts can be megabytes long.
        const std::size_t plain = ByteScan::find(
            text, index,
            [escapeSlashes](ByteScan::Word word) {
                return ByteScan::hasByteBelow(word, 0x20) || ByteScan::hasHighByte(word) ||
                       ByteScan::hasByte(word, '"') || ByteScan::hasByte(word, '\\') ||
                       (escapeSlashes && ByteScan::hasByte(word, '/'));
            },
            [escapeSlashes](unsigned char next) {
                return next < 0x20 || next >= 0x80 || next == '"' || next == '\\' || (next == '/' && escapeSlashes);
            });
        if (plain > index) {
            out.append(text.substr(index, plain - index));
            index = plain;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80) {
            switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += escapeSlashes ? "\\/" : "/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    out += static_cast<char>(byte);
                }
            }
            ++index;
            continue;
        }
        const std::size_t length = Unicode::sequenceLength(text, index);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++index;
            continue;
        }
        out.append(text.substr(index, length));
        index += length;
    }
}

void appendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) throw JsonError("JSON cannot hold a number that is not finite");
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        out += std::to_string(static_cast<long long>(value));
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class JsonType>
class Writer {
public:
    Writer(const JsonFormat& format, std::string& out)
        : m_format(format)
        , m_out(out) {}

    void write(const JsonType& value, int depth) {
        using Type = typename JsonType::value_t;
        switch (value.type()) {
        case Type::null: m_out += "null"; return;
        case Type::boolean: m_out += value.template get<bool>() ? "true" : "false"; return;
        case Type::number_integer: m_out += std::to_string(value.template get<std::int64_t>()); return;
        case Type::number_unsigned: m_out += std::to_string(value.template get<std::uint64_t>()); return;
        case Type::number_float: appendDouble(m_out, value.template get<double>()); return;
        case Type::string: writeString(value.template get_ref<const typename JsonType::string_t&>()); return;
        case Type::array: writeArray(value, depth); return;
        case Type::object: writeObject(value, depth); return;
        case Type::binary: throw JsonError("JSON cannot hold binary data");
        case Type::discarded: throw JsonError("JSON cannot hold a discarded value");
        }
    }

private:
    bool pretty() const { return m_format.layout == JsonFormat::Layout::pretty; }

    void newline(int depth) {
        if (!pretty()) return;
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void writeString(std::string_view text) {
        m_out += '"';
        appendValidUTF8(m_out, text, m_format.escapeSlashes);
        m_out += '"';
    }

    void writeArray(const JsonType& value, int depth) {
        if (value.empty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) m_out += ',';
            first = false;
            newline(depth + 1);
            write(element, depth + 1);
        }
        newline(depth);
        m_out += ']';
    }

    void writeObject(const JsonType& value, int depth) {
        if (value.empty()) {
            m_out += "{}";
            return;
        }
        std::vector<std::pair<const std::string*, const JsonType*>> members;
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(&it.key(), &it.value());
        if (m_format.sortedKeys) {
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& left, const auto& right) { return *left.first < *right.first; });
        }
        m_out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) m_out += ',';
            first = false;
            newline(depth + 1);
            writeString(*key);
            m_out += pretty() ? " : " : ":";
            write(*member, depth + 1);
        }
        newline(depth);
        m_out += '}';
    }

    const JsonFormat& m_format;
    std::string& m_out;
};

template <class JsonType>
std::string writeAny(const JsonType& value, const JsonFormat& format) {
    std::string out;
    Writer<JsonType>(format, out).write(value, 0);
    if (format.trailingNewline) out += '\n';
    return out;
}

} // namespace

std::string writeJson(const Json& value, const JsonFormat& format) {
    return writeAny(value, format);
}
std::string writeJson(const OrderedJson& value, const JsonFormat& format) {
    return writeAny(value, format);
}

} // namespace tovrin
