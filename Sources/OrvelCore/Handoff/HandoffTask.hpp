#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {

// One task item of a recording's notes, as the hand-off sends it.
struct HandoffTask {
    std::string text;
    std::optional<double> time; // seconds into the recording
    SummaryDocument::Kind kind = SummaryDocument::Kind::tasks;
    bool done = false;
    std::optional<std::filesystem::path> evidence; // the card of the task's moment, when one was made
    std::optional<std::string> assignment;         // owner and due date, joined with " · "

    bool operator==(const HandoffTask&) const = default;
};

} // namespace tovrin
