#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// One timed item of a recording's notes (a task, a decision or a bug said at a moment of the
// recording): what every evidence card and GIF shows.
struct EvidenceItem {
    int number = 0;      // from 1, in document order over every section, among the items kept
    std::string text;    // as the notes parser gives it
    double time = 0;     // seconds from the start of the recording
    std::string section; // the title of the section that holds it

    bool operator==(const EvidenceItem&) const = default;

    // The timed items of a summary.md text, numbered. Never fails.
    static std::vector<EvidenceItem> items(std::string_view summary);

    // The item of exactly that text; of several, the one nearest to `time` (the earlier on a
    // tie), or the first when no time is given.
    static std::optional<EvidenceItem> matching(std::string_view text, std::optional<double> time,
                                                const std::vector<EvidenceItem>& items);

    // "NN name.ext": the number (two digits at least) and a short name made of the text's
    // first words, free of characters that file systems or shells trip over.
    std::string fileName(std::string_view extension) const;
};

} // namespace tovrin
