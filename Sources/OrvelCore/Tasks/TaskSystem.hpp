#pragma once

#include "OrvelCore/Tasks/TaskDraft.hpp"

namespace tovrin {

// A place that tasks can be created in (Linear, Jira, Asana, Notion). `create` runs the
// system's requests one after another and blocks until they end, so the caller runs it on
// a worker (the hand-off's send queue) and posts the result to the main queue. It throws
// TaskTargetError as a rule. Implementations keep no state between calls.
class TaskSystem {
public:
    virtual ~TaskSystem() = default;
    virtual CreatedTask create(const TaskDraft& draft) = 0;
};

} // namespace tovrin
