#pragma once

#include <functional>

#include "OrvelCore/Theme/Animation.hpp"
#include "OrvelCore/Theme/BrandMark.hpp"

namespace tovrin {

// The breathing of the mark's right glyph: between opacity 1 and 0.5, a full cycle every
// 1.8 s, while the look pulses and motion is not reduced. Main thread only.
class PillMarkPulse {
public:
    PillMarkPulse(MainQueue& mainQueue, const Clock& clock);

    // The first showing; starts the pulse when the look asks for one.
    void show(MarkLook look, bool reduceMotion, bool reduceMotionOverride);
    // A new look restarts the pulse; the same look again changes nothing.
    void setLook(MarkLook look);
    // The system's setting changed: takes effect at once, the pulse restarts with the next look.
    void setReduceMotion(bool reduceMotion);

    const MarkLook& look() const { return m_look; }
    double rightOpacity() const;

    // After each change of `rightOpacity()`.
    std::function<void()> onChange;

private:
    void restart();
    bool still() const { return !m_look.pulses || m_reduceMotion || m_reduceMotionOverride; }
    void setDim(double dim);

    MarkLook m_look;
    bool m_reduceMotion = false;
    bool m_reduceMotionOverride = false;
    double m_dim = 0; // 0: full opacity, 1: dimmed
    Animation m_animation;
};

} // namespace tovrin
