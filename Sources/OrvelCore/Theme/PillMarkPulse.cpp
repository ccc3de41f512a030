#include "OrvelCore/Theme/PillMarkPulse.hpp"

namespace tovrin {

using namespace std::chrono_literals;

PillMarkPulse::PillMarkPulse(MainQueue& mainQueue, const Clock& clock)
    : m_animation(mainQueue, clock) {}

void PillMarkPulse::show(MarkLook look, bool reduceMotion, bool reduceMotionOverride) {
    m_look = look;
    m_reduceMotion = reduceMotion;
    m_reduceMotionOverride = reduceMotionOverride;
    restart();
}

void PillMarkPulse::setLook(MarkLook look) {
    if (look == m_look) return;
    m_look = look;
    restart();
}

void PillMarkPulse::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion) return;
    m_reduceMotion = reduceMotion;
    if (onChange) onChange();
}

double PillMarkPulse::rightOpacity() const { return still() ? 1.0 : 1.0 - 0.5 * m_dim; }

void PillMarkPulse::setDim(double dim) {
    m_dim = dim;
    if (onChange) onChange();
}

void PillMarkPulse::restart() {
    if (still()) {
        const double from = m_dim;
        m_animation.start(200ms, Easing::easeOut, Animation::Repeat::once,
                          [this, from](double value) { setDim(from * (1 - value)); });
        return;
    }
    m_animation.stop();
    setDim(0);
    m_animation.start(900ms, Easing::easeInOut, Animation::Repeat::foreverReversing,
                      [this](double value) { setDim(value); });
}

} // namespace tovrin
