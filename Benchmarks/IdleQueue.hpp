#pragma once

#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin::bench {

// A main queue that runs each task inside `post` and never fires a timer: the benchmarks
// time the work itself, not the turns of an event loop.
class IdleQueue final : public MainQueue {
public:
    void post(Task task) override { task(); }
    TimerID after(std::chrono::nanoseconds, Task) override { return 0; }
    TimerID every(std::chrono::nanoseconds, Task) override { return 0; }
    void cancel(TimerID) override {}
    void runUntil(const std::function<bool()>&) override {}
    bool isMainThread() const override { return true; }
};

} // namespace tovrin::bench
