#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {

// The rules that turn a recording's record and notes into what the status menu shows.
namespace RecentRecordings {

// The status of a recent recording: failed (the transcript before the summary), transcribing
// or summarising (also while the queue works on it and the stage is not done), waiting, or
// ready with the number of tasks not marked done. `summary` is the text of summary.md, given
// only when the summary stage is done and the file reads.
MenuBarState::Recent::Status status(const RecordingInfo& record, bool isCurrent,
                                    const std::optional<std::string>& summary);

// The text the copy-tasks action copies: the title, an empty line, then "1. <task>" lines
// (with " [m:ss]" for a task with a time); none when the notes have no tasks.
std::optional<std::string> tasksText(const std::string& title, std::string_view summary);

// True when the notes have a task-like section with items.
bool hasTasks(std::string_view summary);

} // namespace RecentRecordings
} // namespace tovrin
