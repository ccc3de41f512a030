#include "OrvelCore/Capture/MediaRecorder.hpp"

#include <utility>

#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

void MediaRecorder::finishOn(SerialQueue& queue, MainQueue& mainQueue, std::function<void(Summary)> completion,
                             std::function<Summary()> work) {
    queue.post([&mainQueue, work = std::move(work), completion = std::move(completion)] {
        const Summary summary = work();
        postCompletion(mainQueue, completion, summary);
    });
}

} // namespace tovrin
