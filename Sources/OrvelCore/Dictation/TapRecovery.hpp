#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace tovrin {

// The back-off of re-enabling the key watcher when it keeps dying: at once the first time,
// then 1, 2, 4, 8 and 16 s, then every 30 s while each new loss comes within 10 s of the
// last successful re-enable.
struct TapRecovery {
    using Time = std::chrono::nanoseconds;

    static constexpr Time quietPeriod = std::chrono::seconds(10);
    static constexpr Time longestDelay = std::chrono::seconds(30);

    int failures = 0;
    std::optional<Time> enabledAt; // the last successful re-enable

    // Records one more loss at `now` (monotonic) and gives the wait before re-enabling.
    Time delay(Time now) {
        if (enabledAt && now - *enabledAt < quietPeriod) {
            failures += 1;
        } else {
            failures = 0;
        }
        enabledAt.reset();
        return backOff(failures);
    }

    // 0 for no failures, else 2^(failures - 1) s, at most 30 s.
    static Time backOff(int failures) {
        if (failures < 1) return Time::zero();
        const int exponent = std::min(failures, 17) - 1;
        return std::min<Time>(std::chrono::seconds(1LL << exponent), longestDelay);
    }
};

} // namespace tovrin
