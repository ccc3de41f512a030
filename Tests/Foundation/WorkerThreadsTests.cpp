#include "OrvelCore/Foundation/WorkerThreads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <thread>

namespace tovrin {
namespace {

// Waits on its stop token, as a blocked transfer or a wait of a worker does.
void blockUntilStopped(std::stop_token stop, std::atomic<int>& started) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    ++started;
    wake.wait(lock, stop, [] { return false; });
}

TEST(WorkerThreads, anOwnerThatGoesStopsItsWorkersAndWaitsForThem) {
    std::atomic<int> started = 0;
    std::atomic<int> ended = 0;
    std::optional<WorkerThreads> workers(std::in_place);
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(workers->start([&](std::stop_token stop) {
            blockUntilStopped(stop, started);
            ++ended;
        }));
    }
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (started < 3 && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    ASSERT_EQ(started, 3);
    EXPECT_EQ(workers->running(), 3u);

    workers.reset();
    EXPECT_EQ(ended, 3) << "a worker ran on after its owner went";
}

TEST(WorkerThreads, finishedWorkersAreLetGoAndNoneStartsOnceStopped) {
    WorkerThreads workers;
    std::atomic<bool> ran = false;
    ASSERT_TRUE(workers.start([&](std::stop_token) { ran = true; }));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (workers.running() > 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    EXPECT_TRUE(ran);
    EXPECT_EQ(workers.running(), 0u);

    // What a worker holds goes with it, before it counts as ended.
    const auto held = std::make_shared<int>(0);
    std::atomic<int> started = 0;
    ASSERT_TRUE(workers.start([held, &started](std::stop_token stop) { blockUntilStopped(stop, started); }));
    workers.stopAll();
    EXPECT_EQ(held.use_count(), 1);

    bool lateRan = false;
    EXPECT_FALSE(workers.start([&](std::stop_token) { lateRan = true; }));
    EXPECT_FALSE(lateRan);
}

} // namespace
} // namespace tovrin
