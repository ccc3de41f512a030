#pragma once

#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// The colours of the indicator's pills for one appearance, as sRGB components 0 to 1.
struct PillPalette {
    struct Color {
        double red = 0;
        double green = 0;
        double blue = 0;
        double opacity = 1;
        bool operator==(const Color&) const = default;
    };

    Appearance appearance = Appearance::light;

    bool dark() const { return appearance == Appearance::dark; }
    Color surface() const { return dark() ? Color{0.08, 0.085, 0.09} : Color{1, 1, 1}; }
    Color primaryText() const { return dark() ? Color{0.93, 0.94, 0.95} : Color{0.11, 0.12, 0.13}; }
    Color secondaryText() const { return dark() ? Color{0.6, 0.62, 0.66} : Color{0.4, 0.42, 0.46}; }
    Color accent() const { return dark() ? Color{0.55, 0.72, 1.0} : Color{0.18, 0.43, 0.92}; }
    Color caution() const { return dark() ? Color{1.0, 0.73, 0.25} : Color{0.93, 0.58, 0.0}; }
    Color cautionText() const { return dark() ? Color{1.0, 0.73, 0.25} : Color{0.66, 0.38, 0.0}; }
    Color success() const { return dark() ? Color{0.3, 0.85, 0.45} : Color{0.12, 0.62, 0.27}; }
    Color stopRed() const { return dark() ? Color{1.0, 0.27, 0.23} : Color{0.9, 0.2, 0.16}; }
    Color border() const { return dark() ? Color{1, 1, 1, 0.12} : Color{0, 0, 0, 0.10}; }
    Color shadow() const { return dark() ? Color{0, 0, 0, 0.45} : Color{0, 0, 0, 0.16}; }
    Color controlFill() const { return dark() ? Color{1, 1, 1, 0.10} : Color{0, 0, 0, 0.06}; }
    Color controlHoverFill() const { return dark() ? Color{1, 1, 1, 0.18} : Color{0, 0, 0, 0.11}; }
};

} // namespace tovrin
