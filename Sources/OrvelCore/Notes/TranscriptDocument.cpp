#include "OrvelCore/Notes/TranscriptDocument.hpp"

#include <cstdint>
#include <limits>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::TranscriptDocument {
namespace {

// A decimal integer as the transcript writes it: an optional sign and ASCII digits, nothing else.
std::optional<std::int64_t> integer(std::string_view text) {
    std::size_t index = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        index = 1;
    }
    if (index == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; index < text.size(); ++index) {
        const char digit = text[index];
        if (digit < '0' || digit > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        if (__builtin_add_overflow(value, negative ? -(digit - '0') : (digit - '0'), &value)) return std::nullopt;
    }
    return value;
}

// The speaker label of a line's rest ("**Speaker 2:** Hi"), and the text after it.
struct Labelled {
    std::string speaker;
    std::string text;
};

// A label ends at the first ":** " (or ":**") no more than this many characters from the
// start of the rest, so a label holds at most 42 characters.
constexpr std::size_t labelReach = 44;

std::optional<Labelled> labelled(const std::string& rest) {
    if (!rest.starts_with("**")) return std::nullopt;
    std::size_t colon = rest.find(":** ");
    std::size_t marker = 4;
    if (colon == std::string::npos) {
        colon = rest.find(":**");
        marker = 3;
    }
    if (colon == std::string::npos) return std::nullopt;
    if (Unicode::characterCount(std::string_view(rest).substr(0, colon)) > labelReach) return std::nullopt;
    return Labelled{rest.substr(2, colon - 2),
                    Unicode::trimmedWhitespace(std::string_view(rest).substr(colon + marker))};
}

} // namespace

std::vector<Paragraph> paragraphs(std::string_view markdown) {
    std::vector<Paragraph> result;
    for (const std::string& line : Unicode::split(markdown, "\n")) {
        if (!line.starts_with("**[")) continue;
        const auto close = line.find("]**", 3);
        if (close == std::string::npos) continue;
        const auto time = seconds(std::string_view(line).substr(3, close - 3));
        if (!time) continue;
        const std::string rest = Unicode::trimmedWhitespace(std::string_view(line).substr(close + 3));
        if (auto label = labelled(rest)) {
            result.push_back({*time, std::move(label->text), std::move(label->speaker)});
        } else {
            result.push_back({*time, rest, std::nullopt});
        }
    }
    return result;
}

std::optional<double> seconds(std::string_view text) {
    std::vector<std::int64_t> parts;
    bool everyPartRead = true;
    for (const std::string& piece : Unicode::split(text, ":")) {
        if (piece.empty()) continue;
        if (auto number = integer(piece)) {
            parts.push_back(*number);
        } else {
            everyPartRead = false;
        }
    }
    if (!everyPartRead || parts.size() < 2) return std::nullopt;
    std::int64_t value = 0;
    for (const std::int64_t part : parts) {
        if (__builtin_mul_overflow(value, 60, &value)) return std::nullopt;
        if (__builtin_add_overflow(value, part, &value)) return std::nullopt;
    }
    return static_cast<double>(value);
}

} // namespace tovrin::TranscriptDocument
