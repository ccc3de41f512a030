#pragma once

#include <functional>
#include <optional>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// One animated number of a pill control (a tint's strength, a hover, a press scale): it
// steps towards its target every 8 ms on the main queue's clock. Main thread only.
class PillTween {
public:
    enum class Curve { easeOut, easeInOut };

    PillTween(MainQueue& mainQueue, const Clock& clock, double value);
    ~PillTween();
    PillTween(const PillTween&) = delete;
    PillTween& operator=(const PillTween&) = delete;

    double value() const { return m_value; }
    double target() const { return m_to; }
    // Moves to `target` over `seconds` from the value shown now; 0 seconds jumps. Asked for the
    // target a running move already heads to, that move goes on unchanged.
    void animate(double target, double seconds, Curve curve);
    void jump(double target) { animate(target, 0, Curve::easeOut); }

    // After every change of `value`.
    std::function<void()> onChange;

    static double eased(Curve curve, double progress);

private:
    void step();
    void stop();

    MainQueue& m_mainQueue;
    const Clock& m_clock;
    double m_value;
    double m_from;
    double m_to;
    double m_began = 0;
    double m_seconds = 0;
    Curve m_curve = Curve::easeOut;
    std::optional<MainQueue::TimerID> m_timer;
};

} // namespace tovrin
