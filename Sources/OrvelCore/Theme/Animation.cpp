#include "OrvelCore/Theme/Animation.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin {

double eased(Easing easing, double progress) {
    const double t = std::clamp(progress, 0.0, 1.0);
    switch (easing) {
    case Easing::linear: return t;
    case Easing::easeIn: return t * t * t;
    case Easing::easeOut: return 1 - std::pow(1 - t, 3);
    case Easing::easeInOut: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    }
    return t;
}

Animation::Animation(MainQueue& mainQueue, const Clock& clock)
    : m_mainQueue(mainQueue)
    , m_clock(clock) {}

Animation::~Animation() { stop(); }

void Animation::start(std::chrono::nanoseconds duration, Easing easing, Repeat repeat, Step onStep) {
    stop();
    m_started = m_clock.uptime();
    m_duration = std::max(duration, std::chrono::nanoseconds(1));
    m_easing = easing;
    m_repeat = repeat;
    m_onStep = std::move(onStep);
    m_onStep(0);
    m_timer = m_mainQueue.every(stepInterval, [this] { step(); });
}

void Animation::stop() {
    if (m_timer == 0) return;
    m_mainQueue.cancel(m_timer);
    m_timer = 0;
}

void Animation::step() {
    const double elapsed = std::chrono::duration<double>(m_clock.uptime() - m_started).count() /
                           std::chrono::duration<double>(m_duration).count();
    if (m_repeat == Repeat::once) {
        if (elapsed >= 1) {
            stop();
            m_onStep(1);
            return;
        }
        m_onStep(eased(m_easing, elapsed));
        return;
    }
    // Up on even legs, down on odd ones.
    const double leg = std::floor(elapsed);
    const double within = elapsed - leg;
    const bool down = static_cast<long long>(leg) % 2 == 1;
    m_onStep(eased(m_easing, down ? 1 - within : within));
}

} // namespace tovrin
