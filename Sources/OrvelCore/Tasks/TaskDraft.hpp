#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTask.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {

// One task to create in a task system, made from a task of a recording's notes.
struct TaskDraft {
    // The evidence card of the task's moment.
    struct Evidence {
        std::string png;  // the PNG bytes
        std::string name; // the card's file name
        bool operator==(const Evidence&) const = default;
    };

    std::string title;                   // the short title
    std::optional<std::string> longText; // the whole text, when it differs from the title
    SummaryDocument::Kind kind = SummaryDocument::Kind::tasks;
    std::string linkLabel; // "1:15 in Weekly sync", or the recording's title
    std::string link;      // the deep link to the task's moment
    std::optional<std::string> quote;   // the transcript at the moment, shortened to 600
    std::optional<std::string> summary; // the notes' first summary paragraph, shortened to 600
    std::string from;                   // "From a recording of <subtitle>."
    std::optional<Evidence> evidence;

    // Pure: the draft of one task of a recording.
    static TaskDraft make(const HandoffTask& task, const HandoffContext& context);

    // The first line; one longer than 120 characters cut to 119, trimmed, and "…".
    static std::string shortTitle(std::string_view text);

    // The description: long text, link line, quote, summary and from-line, as Markdown.
    std::string markdown() const;

    bool operator==(const TaskDraft&) const = default;
};

// What a task system reports for a created task.
struct CreatedTask {
    std::string title; // the name or key the system gave it
    std::optional<std::string> url;
    bool operator==(const CreatedTask&) const = default;
};

// The http and https links in a text, in order: URLs with a scheme, and bare "www." hosts
// read as http, each without trailing punctuation.
std::vector<std::string> webLinks(std::string_view text);

} // namespace tovrin
