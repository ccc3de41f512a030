#pragma once

#include <chrono>
#include <functional>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

enum class Easing { linear, easeIn, easeOut, easeInOut };

// The eased fraction of `progress` (clamped to 0...1).
double eased(Easing easing, double progress);

// Moves a value from 0 to 1 over a duration, in steps on the main queue, reading the
// clock's uptime at each step. Main thread only; destroying it stops it.
class Animation {
public:
    enum class Repeat { once, foreverReversing };
    using Step = std::function<void(double value)>;

    static constexpr std::chrono::milliseconds stepInterval{8};

    Animation(MainQueue& mainQueue, const Clock& clock);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Starts over (a running animation is stopped first). `onStep` gets the eased value:
    // once, from 0 up to exactly 1 at the end; reversing forever, 0 to 1 and back to 0 in
    // twice the duration, again and again.
    void start(std::chrono::nanoseconds duration, Easing easing, Repeat repeat, Step onStep);
    void stop();
    bool running() const { return m_timer != 0; }

private:
    void step();

    MainQueue& m_mainQueue;
    const Clock& m_clock;
    MainQueue::TimerID m_timer = 0;
    Clock::Uptime m_started{};
    std::chrono::nanoseconds m_duration{};
    Easing m_easing = Easing::linear;
    Repeat m_repeat = Repeat::once;
    Step m_onStep;
};

} // namespace tovrin
