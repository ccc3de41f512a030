#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tovrin {

// What the desktop's settings say about how windows should look, as far as they say anything.
struct DesktopAppearanceValues {
    // org.freedesktop.appearance color-scheme: 0 no preference, 1 prefers dark, 2 prefers light.
    std::optional<std::uint32_t> colorScheme;
    // org.gnome.desktop.interface enable-animations.
    std::optional<bool> enableAnimations;

    bool operator==(const DesktopAppearanceValues&) const = default;
};

// The desktop's appearance settings. Main thread only: `read` asks now (a short blocking
// call), `watch` calls its handler on the main thread after each change.
class DesktopAppearance {
public:
    virtual ~DesktopAppearance() = default;
    virtual DesktopAppearanceValues read() = 0;
    virtual void watch(std::function<void(DesktopAppearanceValues)> onChange) = 0;
};

} // namespace tovrin
