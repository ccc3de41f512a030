#include "OrvelCore/Tasks/TaskSending.hpp"

#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

void sendTasks(MainQueue& mainQueue, std::shared_ptr<TaskSystem> system, std::vector<TaskDraft> drafts,
               std::function<void(std::size_t, CreatedTask)> onCreated, Completion<std::vector<CreatedTask>> completion) {
    // The queue lives until its one task has posted back; it is released on the main queue.
    auto queue = std::make_shared<SerialQueue>("tovrin.tasks.send");
    queue->post([&mainQueue, queue, system = std::move(system), drafts = std::move(drafts), onCreated,
                 completion = std::move(completion)]() mutable {
        auto result = Result<std::vector<CreatedTask>>::capture([&] {
            std::vector<CreatedTask> created;
            for (std::size_t index = 0; index < drafts.size(); ++index) {
                created.push_back(system->create(drafts[index]));
                if (onCreated) mainQueue.post([onCreated, index, task = created.back()] { onCreated(index, task); });
            }
            return created;
        });
        mainQueue.post([queue = std::move(queue), completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    });
}

} // namespace tovrin
