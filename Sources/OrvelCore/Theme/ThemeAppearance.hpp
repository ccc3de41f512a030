#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/DesktopAppearance.hpp"
#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// The appearance and the reduce-motion setting that the windows draw with: the desktop's,
// unless an owner (a design preview) overrides them. Main thread only.
class ThemeAppearance {
public:
    Appearance appearance() const;
    bool reduceMotion() const;

    // The desktop's latest values; without a portal the desktop is light with motion on.
    void setDesktop(DesktopAppearanceValues values);
    const DesktopAppearanceValues& desktop() const { return m_desktop; }
    // Reads the desktop now and follows its changes for as long as both live.
    void follow(DesktopAppearance& desktop);

    void setAppearanceOverride(std::optional<Appearance> appearance);
    const std::optional<Appearance>& appearanceOverride() const { return m_appearanceOverride; }
    void setReduceMotionOverride(std::optional<bool> reduceMotion);

    // After any change of `appearance()` or `reduceMotion()`.
    Signal<> changed;

private:
    void update(const std::function<void()>& change);

    DesktopAppearanceValues m_desktop;
    std::optional<Appearance> m_appearanceOverride;
    std::optional<bool> m_reduceMotionOverride;
};

} // namespace tovrin
