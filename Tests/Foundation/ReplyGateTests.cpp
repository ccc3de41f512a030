#include "OrvelCore/Foundation/ReplyGate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "Support/ManualMainQueue.hpp"
#include "Support/RetiringQueue.hpp"

namespace tovrin {
namespace {

TEST(ReplyGate, postsWhileOpenAndDropsWhatComesOrRunsAfterItCloses) {
    ManualMainQueue queue;
    std::vector<std::string> ran;
    std::optional<ReplyGate> gate(std::in_place);
    const ReplyGate::Pass pass = gate->pass();

    EXPECT_TRUE(pass.post(queue, [&] { ran.push_back("while open"); }));
    queue.runPending();
    EXPECT_TRUE(pass.post(queue, [&] { ran.push_back("posted, then the owner went"); }));
    gate.reset();
    EXPECT_FALSE(pass.open()) << "a pass outlives its gate";
    EXPECT_FALSE(pass.post(queue, [&] { ran.push_back("after the owner went"); }));
    EXPECT_EQ(queue.pendingTaskCount(), 1u);
    queue.runPending();
    EXPECT_EQ(ran, std::vector<std::string>{"while open"});
}

// A queue that runs each task inside `post`, as the benchmarks' idle queues do.
class RunAtOnceQueue final : public MainQueue {
public:
    void post(Task task) override { task(); }
    TimerID after(std::chrono::nanoseconds, Task) override { return 0; }
    TimerID every(std::chrono::nanoseconds, Task) override { return 0; }
    void cancel(TimerID) override {}
    void runUntil(const std::function<bool()>&) override {}
    bool isMainThread() const override { return true; }
};

TEST(ReplyGate, aQueueThatRunsTasksAtOnceNeitherDeadlocksNorRunsAfterClosing) {
    RunAtOnceQueue queue;
    ReplyGate gate;
    int ran = 0;
    EXPECT_TRUE(gate.pass().post(queue, [&] {
        ++ran;
        gate.close(); // the owner going from inside its own answer
    }));
    EXPECT_FALSE(gate.pass().post(queue, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

// Workers post as fast as they can while the owner goes: once `close` has returned, the
// queue may be gone, and not one post may reach it.
TEST(ReplyGate, noPostStartsOnceCloseHasReturned) {
    ManualMainQueue inner;
    RetiringQueue queue(inner);
    auto gate = std::make_unique<ReplyGate>();
    std::atomic<bool> stop{false};
    std::atomic<int> posting{0};
    std::vector<std::thread> workers;
    for (int index = 0; index < 4; ++index) {
        workers.emplace_back([pass = gate->pass(), &queue, &stop, &posting] {
            while (!stop) {
                pass.post(queue, [] {});
                ++posting;
            }
        });
    }
    while (posting < 1000) std::this_thread::yield();
    gate.reset();
    queue.retire();
    const int before = posting;
    while (posting < before + 1000) std::this_thread::yield();
    stop = true;
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(queue.postsAfterRetiring(), 0);
}

} // namespace
} // namespace tovrin
