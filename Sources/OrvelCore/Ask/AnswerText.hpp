#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin::AskAnswer {

// One line of an answer as the Ask view lists it. An item ("- ", "• " or "* ") loses its
// marker and its citation marks and keeps the recording number and moment of its first
// readable citation.
struct AnswerLine {
    std::string text;
    bool isItem = false;
    std::optional<std::int64_t> source; // 1-based number of the cited recording
    std::optional<double> time;         // seconds into it
    bool operator==(const AnswerLine&) const = default;
};

// One run of display text: characters that share a font, a colour, emphasis and a link.
// A run without a font or colour takes the text view's own.
struct TextRun {
    std::string text;
    std::optional<FontStyle> font;
    std::optional<DynamicColor> colour;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    std::optional<std::string> link;
    bool operator==(const TextRun&) const = default;
};

// A cited moment named by a citation link: the recording number (1-based when it names one)
// and the seconds into it.
struct Citation {
    std::int64_t source = 0;
    double seconds = 0;
    bool operator==(const Citation&) const = default;
};

// The non-empty lines of an answer, trimmed, items told from other lines.
std::vector<AnswerLine> answerLines(std::string_view answer);

// The text as display runs: every "[R<n> m:ss]" mark becomes a time chip linked to
// "tovrin-cite://<n>/<seconds>", the space before it a no-break space; the pieces between
// marks are read, each on its own, as inline Markdown.
std::vector<TextRun> citedText(std::string_view text);

// Inline Markdown only: strong and plain emphasis, inline code, links and backslash escapes;
// anything else, and a delimiter that is never closed, stays as written.
std::vector<TextRun> inlineMarkdown(std::string_view text);

// "tovrin-cite://2/65" read back: the scheme exactly, the host a signed whole number, the last
// path component the seconds (0 when it is no number); none for any other link.
std::optional<Citation> parseCitationLink(std::string_view link);

} // namespace tovrin::AskAnswer
