#include "OrvelCore/MenuBar/PillTween.hpp"

#include <algorithm>

namespace tovrin {

PillTween::PillTween(MainQueue& mainQueue, const Clock& clock, double value)
    : m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_value(value)
    , m_from(value)
    , m_to(value) {}

PillTween::~PillTween() { stop(); }

double PillTween::eased(Curve curve, double progress) {
    const double t = std::clamp(progress, 0.0, 1.0);
    switch (curve) {
    case Curve::easeOut: return 1 - (1 - t) * (1 - t) * (1 - t);
    case Curve::easeInOut: return t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
    }
    return t;
}

void PillTween::animate(double target, double seconds, Curve curve) {
    // Asked again for the target it is heading to, the running tween goes on: a pill asks on
    // every refresh, and with levels coming every 60 ms each restart would ease in anew and
    // hold the value short of its target for as long as they come.
    if (m_timer && target == m_to && seconds > 0) return;
    stop();
    m_from = m_value;
    m_to = target;
    m_curve = curve;
    m_seconds = seconds;
    m_began = secondsOf(m_clock.uptime());
    if (seconds <= 0 || m_from == m_to) {
        const bool changed = m_value != target;
        m_value = target;
        if (changed && onChange) onChange();
        return;
    }
    m_timer = m_mainQueue.every(std::chrono::milliseconds(8), [this] { step(); });
}

void PillTween::step() {
    const double progress = (secondsOf(m_clock.uptime()) - m_began) / m_seconds;
    m_value = progress >= 1 ? m_to : m_from + (m_to - m_from) * eased(m_curve, progress);
    if (progress >= 1) stop();
    if (onChange) onChange();
}

void PillTween::stop() {
    if (m_timer) m_mainQueue.cancel(*m_timer);
    m_timer.reset();
}

} // namespace tovrin
