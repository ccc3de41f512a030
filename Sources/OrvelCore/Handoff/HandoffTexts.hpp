#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Handoff/HandoffContext.hpp"

namespace tovrin::Handoff {

// A recording's notes as an e-mail: subject, plain-text body and an HTML body fragment
// (no document wrapper, no style).
struct Email {
    std::string subject;
    std::string text;
    std::string html;
    bool operator==(const Email&) const = default;
};

// One line of an e-mail block: its text and its nesting level (0 for the top).
using Entry = std::pair<std::string, int>;

// The notes as Markdown: a header with the subtitle and a link to the recording, then either
// the given tasks alone, or every section of the notes and, when `transcript` is set, the
// transcript.
std::string markdown(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks, bool transcript);

// "- [x] text · assignment ([1:05](link))\n", with the parts the task has.
std::string taskLine(const HandoffTask& task, const HandoffContext& context);

// The notes as an e-mail: the given tasks as one list, or the summary and every section with
// content (open tasks only).
Email email(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks);

// A bulleted HTML list with one level of nesting; deeper levels render as the first.
std::string htmlList(const std::vector<Entry>& entries);

// "mailto:?subject=…&body=…" with the subject and the plain text; none when no URL can be made.
std::optional<std::string> mailtoURL(const Email& email);

// The base address with the prompt as its only query item "q" ("+" written "%2B"). A prompt
// whose query would pass 6000 characters is cut to four fifths, with "…", until it fits or
// is under 200 characters.
std::string webAgentURL(std::string_view base, std::string_view prompt);

// The plain-text prompt an agent gets: the recording, its summary and notes, the numbered
// tasks with what was said at each, what was decided and what is open, and a fixed closing.
// With `files` set it names the tasks' card files and the transcript file; without, no path.
std::string agentPrompt(const HandoffContext& context, const std::optional<std::vector<HandoffTask>>& tasks, bool files);

// The sh script a terminal runs: enter `folder` (or stop with status 1), then start the agent
// with the prompt file's text as its one argument. `program` is where the engines found the
// agent; without one the script names it ("claude", "codex"). Every path is single-quoted for sh.
std::string launchScript(Agent agent, const std::filesystem::path& promptFile, const std::filesystem::path& folder,
                         const std::optional<std::filesystem::path>& program = std::nullopt);

// `text` in single quotes for sh, each single quote in it written '\''.
std::string shellQuoted(std::string_view text);

} // namespace tovrin::Handoff
