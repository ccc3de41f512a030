#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// The main queue of a test, with its own virtual clock. Nothing runs by itself: posted tasks
// run when the test calls `runPending`, `advanceBy` or `runUntil`, on the test's thread, and
// timers fire only when the test moves virtual time forward. Both clocks of `Clock` follow
// virtual time.
//
// Prefer `advanceBy` to draining: with a repeating timer armed, there is always more to do.
class ManualMainQueue final : public MainQueue, public Clock {
public:
    ManualMainQueue();

    void post(Task task) override;
    TimerID after(std::chrono::nanoseconds delay, Task task) override;
    TimerID every(std::chrono::nanoseconds interval, Task task) override;
    void cancel(TimerID timer) override;
    bool isMainThread() const override;

    // Runs posted tasks (not timers) and waits in real time for work that background threads
    // post, until `done` holds. Virtual time stands still. Fails the test after `realTimeLimit`.
    void runUntil(const std::function<bool()>& done) override;

    // Runs every task posted so far, and the tasks they post, without moving time.
    void runPending();

    // Moves virtual time forward, firing due timers in order (running posted tasks between them).
    void advanceBy(std::chrono::nanoseconds duration);

    WallTime now() const override;
    Uptime uptime() const override;
    void setNow(WallTime now);

    std::size_t pendingTaskCount() const;
    std::size_t timerCount() const;

    std::chrono::milliseconds realTimeLimit{30000};

private:
    struct Timer {
        std::chrono::nanoseconds due;
        std::chrono::nanoseconds interval; // zero for a one-shot timer
        Task task;
    };

    bool runOnePostedTask();
    bool fireOneTimerDueBy(std::chrono::nanoseconds limit);

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Task> m_tasks;
    std::map<std::pair<std::chrono::nanoseconds, TimerID>, Timer> m_timers;
    TimerID m_lastTimer = 0;
    std::chrono::nanoseconds m_elapsed{0};
    WallTime m_wallStart;
    std::thread::id m_mainThread;
};

} // namespace tovrin
