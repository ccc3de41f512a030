#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(ManualMainQueue, firesTimersInOrderOnlyWhenTimeMoves) {
    ManualMainQueue queue;
    std::vector<std::string> fired;
    queue.after(5s, [&] { fired.push_back("five"); });
    queue.after(2s, [&] { fired.push_back("two"); });
    queue.after(5s, [&] { fired.push_back("five again"); });
    queue.advanceBy(4999ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"two"}));
    queue.advanceBy(1ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"two", "five", "five again"}));
}

TEST(ManualMainQueue, repeatsAndCancels) {
    ManualMainQueue queue;
    int ticks = 0;
    const auto timer = queue.every(500ms, [&] { ++ticks; });
    queue.advanceBy(2s);
    EXPECT_EQ(ticks, 4);
    queue.cancel(timer);
    queue.advanceBy(2s);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(queue.timerCount(), 0u);
}

TEST(ManualMainQueue, timersSeeTheirOwnMomentOnTheClock) {
    ManualMainQueue queue;
    const auto start = queue.uptime();
    std::chrono::nanoseconds seen{};
    queue.after(3s, [&] { seen = queue.uptime() - start; });
    queue.advanceBy(10s);
    EXPECT_EQ(seen, 3s);
    EXPECT_EQ(queue.uptime() - start, 10s);
}

TEST(ManualMainQueue, runUntilWaitsForWorkPostedByOtherThreads) {
    ManualMainQueue queue;
    bool delivered = false;
    std::thread worker([&] { queue.post([&] { delivered = true; }); });
    queue.runUntil([&] { return delivered; });
    worker.join();
    EXPECT_TRUE(delivered);
}

TEST(SerialQueue, runsTasksInOrderOnOneThreadAndDrainsOnDestruction) {
    std::vector<int> order;
    std::atomic<int> threads{0};
    std::thread::id first;
    {
        SerialQueue queue("tovrin.test");
        for (int index = 0; index < 100; ++index) {
            queue.post([&, index] {
                if (index == 0) first = std::this_thread::get_id();
                if (std::this_thread::get_id() != first) ++threads;
                order.push_back(index);
            });
        }
    }
    ASSERT_EQ(order.size(), 100u);
    for (int index = 0; index < 100; ++index)
        EXPECT_EQ(order[index], index);
    EXPECT_EQ(threads, 0);
}

TEST(Signal, slotsMayDisconnectWhileTheSignalIsEmitted) {
    Signal<int> signal;
    std::vector<std::string> calls;
    Connection second;
    Connection first = signal.connect([&](int value) {
        calls.push_back("first " + std::to_string(value));
        second.reset();
    });
    second = signal.connect([&](int value) { calls.push_back("second " + std::to_string(value)); });
    signal.emit(1);
    signal.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2"}));
}

TEST(Signal, aConnectionMayOutliveItsSignal) {
    Connection connection;
    {
        Signal<> signal;
        connection = signal.connect([] {});
        EXPECT_EQ(signal.slotCount(), 1u);
    }
    connection.reset();
    EXPECT_FALSE(connection.connected());
}

TEST(Result, carriesAValueOrRethrowsItsError) {
    const auto good = Result<int>::capture([] { return 7; });
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 7);
    const auto bad = Result<int>::capture([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_FALSE(bad.ok());
    EXPECT_THROW(bad.value(), std::runtime_error);
    const auto cancelled = Result<void>::failure(std::make_exception_ptr(CancellationError()));
    EXPECT_TRUE(isCancellation(cancelled.error()));
    EXPECT_FALSE(isCancellation(bad.error()));
}

} // namespace
} // namespace tovrin
