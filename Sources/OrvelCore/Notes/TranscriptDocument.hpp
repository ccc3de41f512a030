#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Reads a recording's transcript.md back into timed paragraphs and turns the time stamps of
// transcripts, notes and links ("m:ss" or "h:mm:ss") into seconds. Every line it does not
// accept is skipped; nothing fails. Pure and thread-safe.
namespace TranscriptDocument {

struct Paragraph {
    double time = 0; // seconds at which the paragraph starts
    std::string text;
    std::optional<std::string> speaker; // the label as the transcript writes it

    bool operator==(const Paragraph&) const = default;
};

// The paragraphs of lines of the form "**[m:ss]** **Speaker:** text" (the speaker part
// optional), in order.
std::vector<Paragraph> paragraphs(std::string_view markdown);

// Two or more colon-separated whole numbers folded into seconds ("1:05" is 65, "1:02:03"
// is 3723); none for any other text or when the value does not fit.
std::optional<double> seconds(std::string_view text);

} // namespace TranscriptDocument
} // namespace tovrin
