#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {

// Whether parsed notes hold anything for the detail view's cards: a task, bug, decision, step
// or question that is more than a placeholder ("none", "n/a", …). Without any marked section,
// a numbered list the task selection picks counts as well.
bool hasCardContent(const std::vector<SummaryDocument::Section>& sections);

// Whether one section holds an item that is more than a placeholder.
bool hasRealItems(const SummaryDocument::Section& section);

// The caption under a task that was sent on: "In Linear · ENG-12, Jira", each destination with
// the key it gave when that key is short (at most 16 characters) and has no space; none for
// a task never sent.
std::optional<std::string> sentTasksLabel(const std::vector<RecordingInfo::SentTask>& sent);

} // namespace tovrin
