#include "OrvelCore/Theme/ThemeAppearance.hpp"

namespace tovrin {

Appearance ThemeAppearance::appearance() const {
    if (m_appearanceOverride) return *m_appearanceOverride;
    return m_desktop.colorScheme == 1u ? Appearance::dark : Appearance::light;
}

bool ThemeAppearance::reduceMotion() const {
    if (m_reduceMotionOverride) return *m_reduceMotionOverride;
    return m_desktop.enableAnimations == false;
}

void ThemeAppearance::update(const std::function<void()>& change) {
    const Appearance formerAppearance = appearance();
    const bool formerReduceMotion = reduceMotion();
    change();
    if (appearance() != formerAppearance || reduceMotion() != formerReduceMotion) changed.emit();
}

void ThemeAppearance::setDesktop(DesktopAppearanceValues values) {
    update([&] { m_desktop = values; });
}

void ThemeAppearance::follow(DesktopAppearance& desktop) {
    setDesktop(desktop.read());
    desktop.watch([this](DesktopAppearanceValues values) { setDesktop(values); });
}

void ThemeAppearance::setAppearanceOverride(std::optional<Appearance> appearance) {
    update([&] { m_appearanceOverride = appearance; });
}

void ThemeAppearance::setReduceMotionOverride(std::optional<bool> reduceMotion) {
    update([&] { m_reduceMotionOverride = reduceMotion; });
}

} // namespace tovrin
