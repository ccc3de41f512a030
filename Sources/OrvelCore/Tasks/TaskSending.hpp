#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"

namespace tovrin {

// Creates the drafts one after another on a queue of their own, off the main thread.
// `onCreated` (index, task) runs on the main queue for each task as soon as it exists, so
// tasks made before a failure stay recorded; `completion` runs once on the main queue with
// every created task, or with the first failure (the drafts after it are not sent).
void sendTasks(MainQueue& mainQueue, std::shared_ptr<TaskSystem> system, std::vector<TaskDraft> drafts,
               std::function<void(std::size_t, CreatedTask)> onCreated, Completion<std::vector<CreatedTask>> completion);

} // namespace tovrin
