#include "OrvelCore/Ask/AnswerText.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin::AskAnswer {
namespace {

constexpr std::string_view markPattern = R"(\[R(\d+) ((\d{1,2}:)?\d{1,2}:\d{2})\])";
constexpr std::string_view citeScheme = "tovrin-cite://";

const Regex& itemMark() {
    static const Regex regex(std::string(R"(\s*)") + std::string(markPattern));
    return regex;
}

const Regex& displayMark() {
    static const Regex regex{markPattern};
    return regex;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The number and time text of a mark "[R2 1:05]", as its parts split at spaces.
std::vector<std::string> markParts(std::string_view mark) {
    const std::string trimmedMark = Unicode::trimmedWhitespace(mark);
    return Unicode::nonEmptyPieces(std::string_view(trimmedMark).substr(2, trimmedMark.size() - 3), " ");
}

// The byte range of a regular-expression match in `text`.
std::pair<std::size_t, std::size_t> byteRange(std::string_view text, const Regex::Match& match) {
    const std::size_t start = Unicode::utf8Offset(text, match.start);
    return {start, Unicode::utf8Offset(text, match.start + match.length) - start};
}

bool startsItem(std::string_view line) {
    return line.starts_with("- ") || line.starts_with("\u2022 ") || line.starts_with("* ");
}

class InlineReader {
public:
    explicit InlineReader(std::string_view text)
        : m_text(text) {}

    std::vector<TextRun> read() {
        readInto(0, m_text.size(), {});
        return std::move(m_runs);
    }

private:
    std::string_view m_text;
    std::vector<TextRun> m_runs;

    void append(std::string_view text, const TextRun& style) {
        if (text.empty()) return;
        if (!m_runs.empty()) {
            TextRun& last = m_runs.back();
            if (last.strong == style.strong && last.emphasis == style.emphasis && last.code == style.code &&
                last.link == style.link && last.font == style.font && last.colour == style.colour) {
                last.text += text;
                return;
            }
        }
        TextRun run = style;
        run.text = std::string(text);
        m_runs.push_back(std::move(run));
    }

    static bool isPunctuation(char character) {
        return std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").find(character) != std::string_view::npos;
    }

    static bool isWordCharacter(char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 0x80 || std::isalnum(byte);
    }

    // The closing delimiter of an emphasis opened at `open`, within [open + delimiter, end).
    std::size_t closing(std::size_t from, std::size_t end, std::string_view delimiter) const {
        for (std::size_t index = from; index + delimiter.size() <= end; ++index) {
            if (m_text[index] == '\\') {
                ++index;
                continue;
            }
            if (m_text[index] == '`') {
                const auto close = m_text.find('`', index + 1);
                if (close != std::string_view::npos && close < end) index = close;
                continue;
            }
            if (m_text.substr(index, delimiter.size()) != delimiter) continue;
            // A single delimiter that is half of a double one does not close.
            if (delimiter.size() == 1 && index + 1 < end && m_text[index + 1] == delimiter[0]) {
                ++index;
                continue;
            }
            if (index == from || std::isspace(static_cast<unsigned char>(m_text[index - 1]))) continue;
            const std::size_t after = index + delimiter.size();
            if (delimiter[0] == '_' && after < end && isWordCharacter(m_text[after])) continue;
            return index;
        }
        return std::string_view::npos;
    }

    void readInto(std::size_t start, std::size_t end, const TextRun& style) {
        std::size_t plain = start;
        std::size_t index = start;
        const auto flush = [&](std::size_t upTo) {
            append(m_text.substr(plain, upTo - plain), style);
        };
        while (index < end) {
            const char character = m_text[index];
            if (character == '\\' && index + 1 < end && isPunctuation(m_text[index + 1])) {
                flush(index);
                append(m_text.substr(index + 1, 1), style);
                index += 2;
                plain = index;
                continue;
            }
            if (character == '`') {
                const auto close = m_text.find('`', index + 1);
                if (close != std::string_view::npos && close < end && close > index + 1) {
                    flush(index);
                    TextRun code = style;
                    code.code = true;
                    append(m_text.substr(index + 1, close - index - 1), code);
                    index = close + 1;
                    plain = index;
                    continue;
                }
            }
            if (character == '[') {
                const auto middle = m_text.find("](", index + 1);
                const auto close = middle == std::string_view::npos ? middle : m_text.find(')', middle + 2);
                if (close != std::string_view::npos && close < end && middle > index + 1) {
                    const std::string_view address = m_text.substr(middle + 2, close - middle - 2);
                    if (!address.empty() && address.find(' ') == std::string_view::npos) {
                        flush(index);
                        TextRun linked = style;
                        linked.link = std::string(address);
                        readInto(index + 1, middle, linked);
                        index = close + 1;
                        plain = index;
                        continue;
                    }
                }
            }
            if (character == '*' || character == '_') {
                const bool doubled = index + 1 < end && m_text[index + 1] == character;
                const std::string delimiter(doubled ? 2 : 1, character);
                const std::size_t inner = index + delimiter.size();
                const bool opens = inner < end && !std::isspace(static_cast<unsigned char>(m_text[inner])) &&
                                   (character == '*' || index == 0 || !isWordCharacter(m_text[index - 1]));
                const std::size_t close = opens ? closing(inner, end, delimiter) : std::string_view::npos;
                if (close != std::string_view::npos) {
                    flush(index);
                    TextRun emphasised = style;
                    (doubled ? emphasised.strong : emphasised.emphasis) = true;
                    readInto(inner, close, emphasised);
                    index = close + delimiter.size();
                    plain = index;
                    continue;
                }
                index += delimiter.size();
                continue;
            }
            ++index;
        }
        flush(end);
    }
};

} // namespace

std::vector<AnswerLine> answerLines(std::string_view answer) {
    std::vector<AnswerLine> lines;
    for (const std::string& piece : Unicode::split(answer, "\n")) {
        const std::string line = Unicode::trimmedWhitespace(piece);
        if (line.empty()) continue;
        if (!startsItem(line)) {
            lines.push_back({line, false, std::nullopt, std::nullopt});
            continue;
        }
        AnswerLine item{.isItem = true};
        std::string body = line.substr(line.starts_with("\u2022 ") ? std::string_view("\u2022 ").size() : 2);
        while (const auto match = itemMark().firstMatch(body)) {
            const auto [start, length] = byteRange(body, *match);
            if (!item.source) {
                const auto parts = markParts(std::string_view(body).substr(start, length));
                if (parts.size() == 2) {
                    item.source = wholeNumber(parts[0]);
                    item.time = TranscriptDocument::seconds(parts[1]);
                }
            }
            body.erase(start, length);
        }
        item.text = Unicode::trimmedWhitespace(body);
        lines.push_back(std::move(item));
    }
    return lines;
}

std::vector<TextRun> citedText(std::string_view text) {
    std::vector<TextRun> runs;
    const auto appendRuns = [&](std::vector<TextRun> pieces) {
        for (TextRun& run : pieces) runs.push_back(std::move(run));
    };
    // The marks are found in one pass and their places turned into bytes as the walk goes
    // on, so a long answer with many marks takes time in proportion to its length.
    std::size_t done = 0;  // bytes of `text` already turned into runs
    std::size_t byte = 0;  // the byte at `units`
    std::size_t units = 0; // UTF-16 units before `byte`
    const auto byteAt = [&](std::size_t target) {
        while (units < target && byte < text.size()) {
            const auto lead = static_cast<unsigned char>(text[byte]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            units += length == 4 ? 2 : 1;
            byte = std::min(text.size(), byte + length);
        }
        return byte;
    };
    for (const Regex::Match& match : displayMark().allMatches(text)) {
        const std::size_t start = byteAt(match.start);
        const std::size_t end = byteAt(match.start + match.length);
        std::string before(text.substr(done, start - done));
        if (before.ends_with(' ')) {
            before.pop_back();
            before += "\u00A0";
        }
        appendRuns(inlineMarkdown(before));
        const auto parts = markParts(text.substr(start, end - start));
        if (parts.size() == 2) {
            const auto number = wholeNumber(parts[0]);
            const auto seconds = TranscriptDocument::seconds(parts[1]);
            if (number && seconds) {
                runs.push_back({.text = parts[1],
                                .font = Theme::timestamp,
                                .colour = Theme::accent,
                                .link = std::string(citeScheme) + std::to_string(*number) + "/" +
                                        std::to_string(static_cast<std::int64_t>(std::trunc(*seconds)))});
            }
        }
        done = end;
    }
    appendRuns(inlineMarkdown(text.substr(done)));
    return runs;
}

std::vector<TextRun> inlineMarkdown(std::string_view text) {
    return InlineReader(text).read();
}

std::optional<Citation> parseCitationLink(std::string_view link) {
    const auto url = URLComponents::parse(link);
    if (!url || url->scheme != "tovrin-cite" || !url->host || url->host->empty()) return std::nullopt;
    // The host is the recording's number: an optional sign and digits, nothing else.
    const std::string& host = *url->host;
    std::string_view digits = host;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto source = wholeNumber(host.front() == '+' ? std::string_view(host).substr(1) : std::string_view(host));
    if (!source) return std::nullopt;
    // The moment: the last path component as a number; anything else starts at the beginning.
    double seconds = 0;
    const std::string component = url->lastPathComponent();
    if (!component.empty()) {
        double read = 0;
        const auto [end, error] = std::from_chars(component.data(), component.data() + component.size(), read);
        if (error == std::errc() && end == component.data() + component.size() && std::isfinite(read)) seconds = read;
    }
    return Citation{*source, seconds};
}

} // namespace tovrin::AskAnswer
