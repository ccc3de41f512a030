#pragma once

#include <optional>
#include <string>

namespace tovrin {

// The caption under a task of the notes' cards: who it is for, when it is due ("by Friday")
// and where it was already sent, those present, joined with " · "; and the same for screen
// readers ("Owner: Ana", "Due: Friday", the sent label) joined with ", ".
struct TaskCaption {
    std::string text;
    std::string accessibleText;

    // None when the owner, the due date and the sent label are all missing.
    static std::optional<TaskCaption> of(const std::optional<std::string>& owner, const std::optional<std::string>& due,
                                         const std::optional<std::string>& sent);
    bool operator==(const TaskCaption&) const = default;
};

} // namespace tovrin
