#include "OrvelCore/Design/SceneTask.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

SceneTask step(SceneTimers& timers, std::vector<std::string>& trace, std::string name, double seconds) {
    trace.push_back(name + " sleeps");
    co_await timers.sleep(seconds);
    trace.push_back(name + " wakes");
}

SceneTask script(SceneTimers& timers, std::vector<std::string>& trace) {
    co_await step(timers, trace, "first", 1.0);
    co_await step(timers, trace, "second", 0.5);
    trace.push_back("done");
}

TEST(SceneTask, scenesRunInOrderAndWakeOnlyWhenTheirTimeHasPassed) {
    ManualMainQueue queue;
    SceneTimers timers(queue);
    std::vector<std::string> trace;
    bool finished = false;
    SceneTask task = script(timers, trace);
    EXPECT_TRUE(trace.empty()) << "a task starts only when asked";
    task.start([&] { finished = true; });
    EXPECT_EQ(trace, (std::vector<std::string>{"first sleeps"}));

    queue.advanceBy(999ms);
    EXPECT_EQ(trace.size(), 1u);
    queue.advanceBy(1ms);
    EXPECT_EQ(trace, (std::vector<std::string>{"first sleeps", "first wakes", "second sleeps"}));
    EXPECT_FALSE(finished);

    queue.advanceBy(500ms);
    EXPECT_TRUE(finished);
    EXPECT_EQ(trace.back(), "done");
    EXPECT_TRUE(task.done());
}

TEST(SceneTask, aCancelledSleepCountsAsFinished) {
    ManualMainQueue queue;
    SceneTimers timers(queue);
    std::vector<std::string> trace;
    bool finished = false;
    SceneTask task = script(timers, trace);
    task.start([&] { finished = true; });
    EXPECT_EQ(timers.pending(), 1u);

    timers.cancelAll();
    EXPECT_EQ(timers.pending(), 0u);
    queue.runPending();
    EXPECT_EQ(trace, (std::vector<std::string>{"first sleeps", "first wakes", "second sleeps"}));
    // The next sleep is a real one again.
    queue.advanceBy(500ms);
    EXPECT_TRUE(finished);
}

TEST(SceneTask, theSceneClockFollowsTheScriptNotHowLateTheScenesWoke) {
    ManualMainQueue queue;
    queue.advanceBy(40s); // the machine has been up a while
    SceneTimers timers(queue);
    const SceneClock clock(queue, timers);
    const auto origin = clock.uptime();
    std::vector<std::string> trace;
    SceneTask task = script(timers, trace);
    task.start([] {});

    // Woken 0.7 s late in all, the script has still slept 1.5 s.
    queue.advanceBy(1700ms);
    EXPECT_TRUE(task.done());
    EXPECT_EQ(timers.sceneTime(), 1500ms);
    EXPECT_EQ(clock.uptime() - origin, 1500ms);
    EXPECT_EQ(clock.now(), queue.now()) << "wall time is the run's own";

    // A cancelled sleep moves the time as if it had ended.
    std::vector<std::string> second;
    SceneTask again = script(timers, second);
    again.start([] {});
    timers.cancelAll();
    queue.runPending();
    EXPECT_EQ(timers.sceneTime(), 2500ms);
}

SceneTask failing(SceneTimers& timers) {
    co_await timers.sleep(0.1);
    throw std::runtime_error("the window went away");
}

SceneTask catching(SceneTimers& timers, std::string& caught) {
    try {
        co_await failing(timers);
    } catch (const std::runtime_error& error) {
        caught = error.what();
    }
}

TEST(SceneTask, anErrorReachesTheAwaitingSceneOrTheStarter) {
    ManualMainQueue queue;
    SceneTimers timers(queue);
    std::string caught;
    SceneTask outer = catching(timers, caught);
    outer.start([] {});
    queue.advanceBy(100ms);
    EXPECT_EQ(caught, "the window went away");

    bool finished = false;
    SceneTask top = failing(timers);
    top.start([&] { finished = true; });
    queue.advanceBy(100ms);
    EXPECT_TRUE(finished);
    EXPECT_THROW(top.rethrowError(), std::runtime_error);
}

TEST(SceneTask, timersGoneBeforeTheirSleepsEndWakeNothing) {
    ManualMainQueue queue;
    std::vector<std::string> trace;
    SceneTask task;
    {
        SceneTimers timers(queue);
        task = step(timers, trace, "only", 1.0);
        task.start([] {});
    }
    queue.advanceBy(2s);
    EXPECT_EQ(trace, (std::vector<std::string>{"only sleeps"}));
}

} // namespace
} // namespace tovrin
