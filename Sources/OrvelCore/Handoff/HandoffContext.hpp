#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin {

// What a hand-off knows of one recording: its identity, its parsed notes and transcript.
struct HandoffContext {
    std::string id; // for a team recording: the member slug, "/" and the recording id
    std::string title;
    Date date{};
    double duration = 0; // seconds
    std::optional<std::string> source;
    SummaryDocument document;
    std::vector<TranscriptDocument::Paragraph> transcript; // in time order
    std::set<std::string> done;                            // texts of the tasks marked done
    bool team = false;

    // The date label, the clock text of the duration and the source (when there is one),
    // joined with " · ".
    static std::string subtitle(const HandoffContext& context);
};

namespace Handoff {

// tovrin://recordings/open?id=…[&team=1][&t=whole seconds]: the deep link to a recording's
// moment. Times are finite and not negative.
std::string recordingLink(std::string_view id, std::optional<double> time, bool team);

// The transcript around a moment: the last paragraph that starts at most 1 s after the time
// (the first paragraph when none does), then the later ones that start within `window`
// seconds of the time, up to `limit` paragraphs. Empty without a time or a transcript.
std::vector<TranscriptDocument::Paragraph> quote(std::optional<double> time,
                                                 const std::vector<TranscriptDocument::Paragraph>& paragraphs,
                                                 std::size_t limit, double window);

// The text when it has at most `limit` characters; else its first `limit` characters cut
// back to the last space among them, trimmed of white space and punctuation, and "…".
std::string shortened(std::string_view text, std::size_t limit);

} // namespace Handoff
} // namespace tovrin
