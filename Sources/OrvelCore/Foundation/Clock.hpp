#pragma once

#include <chrono>

namespace tovrin {

// Time as the program sees it. `now` is wall time, for dates written to files and shown
// to people; `uptime` is monotonic and is what every interval, deadline and timeout uses.
// Implementations are safe to call from any thread.
class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    using Uptime = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    virtual Uptime uptime() const = 0;
};

// The real clocks of the machine.
class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
    Uptime uptime() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
};

// Seconds as a floating-point number, the unit most stored values use.
inline double secondsOf(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

} // namespace tovrin
