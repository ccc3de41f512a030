#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tovrin {

// The main thread's task queue: all controller and model state lives on the main thread,
// and background work comes back to it through `post`.
//
// Contract: tasks run on the main thread one at a time, in the order they were posted
// (first in, first out), and a task sees the writes of every task before it. Every member
// may be called from any thread. A timer fires on the main thread once its delay has passed
// on the queue's clock; timers due at the same moment fire in the order they were made.
// Cancelling a timer that already fired, or an unknown id, does nothing.
class MainQueue {
public:
    using Task = std::function<void()>;
    using TimerID = std::uint64_t;

    virtual ~MainQueue() = default;

    virtual void post(Task task) = 0;
    virtual TimerID after(std::chrono::nanoseconds delay, Task task) = 0;
    virtual TimerID every(std::chrono::nanoseconds interval, Task task) = 0;
    virtual void cancel(TimerID timer) = 0;

    // Turns the queue on the calling (main) thread until `done` returns true. Command-line
    // commands use it to wait for a completion without blocking the tasks it depends on.
    virtual void runUntil(const std::function<bool()>& done) = 0;

    // True on the thread that runs the queue's tasks.
    virtual bool isMainThread() const = 0;
};

} // namespace tovrin
