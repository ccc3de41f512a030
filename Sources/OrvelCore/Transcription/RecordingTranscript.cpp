#include "OrvelCore/Transcription/RecordingTranscript.hpp"

#include <limits>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr double paragraphGap = 2.5;             // seconds of silence that end a paragraph
constexpr std::size_t paragraphCharacters = 600; // a longer paragraph takes no further segment

struct Paragraph {
    double start = 0;
    std::optional<std::string> speaker;
    std::vector<std::string> texts;
};

} // namespace

std::string RecordingTranscript::markdown(std::string_view title) const {
    // A title with line breaks would push the marker line below the lines its reader looks at.
    std::string text = "# " + Unicode::joined(Unicode::splitLines(title), " ") + "\n\n";
    if (roster) text += roster->markerLine() + "\n\n";
    if (segments.empty()) return text + "_No speech was detected._\n";

    const bool showsLabels = roster && (!roster->others.empty() || !roster->me);
    const auto write = [&](const Paragraph& paragraph) {
        text += "**[" + clockText(paragraph.start) + "]** ";
        if (showsLabels && paragraph.speaker) text += "**" + *paragraph.speaker + ":** ";
        text += Unicode::joined(paragraph.texts, " ") + "\n\n";
    };

    Paragraph current;
    bool open = false;
    double previousEnd = -std::numeric_limits<double>::infinity();
    for (const Segment& segment : segments) {
        const bool breaks =
            open && (segment.start - previousEnd > paragraphGap ||
                     Unicode::characterCount(Unicode::joined(current.texts, " ")) > paragraphCharacters ||
                     (showsLabels && segment.speaker != current.speaker));
        if (!open || breaks) {
            if (open) write(current);
            current = Paragraph{segment.start, segment.speaker, {}};
            open = true;
        }
        current.texts.push_back(segment.text);
        previousEnd = segment.end;
    }
    if (open) write(current);
    return text;
}

std::string RecordingTranscript::plainText() const {
    std::string text;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (index > 0) text += ' ';
        text += segments[index].text;
    }
    return text;
}

} // namespace tovrin
