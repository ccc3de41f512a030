#include "OrvelCore/MenuBar/IndicatorModel.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin {

std::optional<float> IndicatorModel::Meter::update(float sample, double uptime) {
    power += sample * sample;
    count += 1;
    if (uptime - last < 0.06) return std::nullopt;
    const float meanSquare = power / static_cast<float>(count);
    power = 0;
    count = 0;
    last = uptime;
    if (!(meanSquare > 0)) return 0.0F;
    const float level = (20.0F * std::log10(std::sqrt(meanSquare)) + 54.0F) / 42.0F;
    return std::clamp(level, 0.0F, 1.0F);
}

bool IndicatorModel::needsAttention() const {
    if (problem) return true;
    if (!microphone) return false;
    return health == AudioHealth::silent || health == AudioHealth::noSignal;
}

MarkLook IndicatorModel::markLook() const {
    if (m_mode.kind == Mode::Kind::recording && !needsAttention())
        return {.left = MarkLook::Tint::brand, .right = MarkLook::Tint::record, .pulses = true};
    return {};
}

void IndicatorModel::push(Levels& levels, float level) {
    std::shift_left(levels.begin(), levels.end(), 1);
    levels.back() = level;
}

} // namespace tovrin
