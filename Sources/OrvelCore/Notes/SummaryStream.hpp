#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Notes/SummaryEngine.hpp"

namespace tovrin {

// Reads the event lines (one JSON object per line) that the claude and codex agents print in
// a streamed notes run, keeping the text written so far, the finished text, the model and
// whether the agent reported a failure. A plain value without a lock: a run keeps it inside
// its stream box, which serialises the feeding threads.
struct SummaryStream {
    SummaryEngine engine = SummaryEngine::claude; // which event format the lines follow
    std::string text;                             // the notes written so far
    std::optional<std::string> final;             // the finished text, once the agent says so
    bool failed = false;                          // an error or an unsuccessful result was reported
    bool understood = false;                      // some line was an event of the engine's format
    std::optional<std::string> model;
    std::string pending;     // bytes after the last line feed
    bool overflowed = false; // an unfinished line grew past `pendingLimit`; later output is ignored

    // The longest unfinished line kept. An agent that writes more without a line feed fails
    // its run, and the rest of its output is ignored, instead of filling memory.
    static constexpr std::size_t pendingLimit = 8 * 1024 * 1024;

    // Feeds one chunk of standard output; true when `text` changed.
    bool feed(std::string_view chunk);
    // Handles what is left in `pending` as a last line; true when `text` changed.
    bool finish();
    // Handles one line; true when `text` changed.
    bool line(std::string_view bytes);

    // Tidies notes text that may end in an unfinished line, before it is shown: a surrounding
    // code fence, a dangling heading mark, list number or bullet, a half-written bracket.
    static std::string cleanMarkdown(std::string_view text);

    bool operator==(const SummaryStream&) const = default;
};

} // namespace tovrin
