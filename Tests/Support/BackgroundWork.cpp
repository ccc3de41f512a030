#include "Support/BackgroundWork.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "OrvelCore/Engines/PipedProcess.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

void settleBackgroundWork(ManualMainQueue& queue, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        queue.runPending();
        // A child's own serving thread ends only after the child has gone: waited for too, so
        // that no thread of a test's child is still running when the program ends.
        if (SerialQueue::outstandingTasks() == 0 && queue.pendingTaskCount() == 0 && PipedProcess::runningServers() == 0)
            return;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "background work was still running when the test ended";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace tovrin
