#pragma once

#include <cstdint>

namespace tovrin {

// The two schemes every colour of the windows has a value for.
enum class Appearance { light, dark };

// A colour that has one sRGB value (0xRRGGBB, opaque) under the light appearance and one
// under the dark; it is resolved when drawn, never stored resolved, so a change of the
// desktop's appearance recolours everything at once.
struct DynamicColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;

    constexpr std::uint32_t resolved(Appearance appearance) const {
        return appearance == Appearance::dark ? dark : light;
    }
    constexpr bool operator==(const DynamicColor&) const = default;
};

constexpr DynamicColor dynamicColor(std::uint32_t light, std::uint32_t dark) {
    return {light & 0xFFFFFFu, dark & 0xFFFFFFu};
}

constexpr std::uint8_t redOf(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb >> 16 & 0xFF); }
constexpr std::uint8_t greenOf(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb >> 8 & 0xFF); }
constexpr std::uint8_t blueOf(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb & 0xFF); }

// A font of the windows, by role. Sizes are points (Qt logical pixels).
struct FontStyle {
    enum class Weight { regular, medium, semibold, bold };
    enum class Design { standard, serif, monospaced };

    double size = 13;
    Weight weight = Weight::regular;
    Design design = Design::standard;

    constexpr bool operator==(const FontStyle&) const = default;
};

// The shared palette and fonts of the windows: warm paper neutrals that follow the
// desktop's light and dark appearance, serif display titles.
namespace Theme {

inline constexpr DynamicColor page = dynamicColor(0xFBFAF7, 0x1E201D);
inline constexpr DynamicColor sunken = dynamicColor(0xF3F2EE, 0x181A17);
inline constexpr DynamicColor surface = dynamicColor(0xFFFFFF, 0x262824);
inline constexpr DynamicColor hoverFill = dynamicColor(0xEFEEE9, 0x2D2F2B);
inline constexpr DynamicColor selectedFill = dynamicColor(0xE4E2DA, 0x30322E);
// The current item of a menu, on the menu's raised ground: as plain in the dark as the
// selection fill is in the light (about 1.3 to 1 against the ground in both).
inline constexpr DynamicColor menuHighlight = dynamicColor(0xE4E2DA, 0x42443E);
inline constexpr DynamicColor hairline = dynamicColor(0xE8E6E0, 0x343631);
inline constexpr DynamicColor border = dynamicColor(0xD3D0C8, 0x454741);
inline constexpr DynamicColor strongBorder = dynamicColor(0x928E84, 0x74766F);
inline constexpr DynamicColor ink = dynamicColor(0x141613, 0xECEAE4);
inline constexpr DynamicColor secondaryInk = dynamicColor(0x5A5D57, 0xA3A59E);
inline constexpr DynamicColor tertiaryInk = dynamicColor(0x8C8E87, 0x6E706A);
inline constexpr DynamicColor accent = dynamicColor(0xB93A28, 0xF0735E);
inline constexpr DynamicColor success = dynamicColor(0x1E4D3F, 0x8CC2A8);
inline constexpr DynamicColor warning = dynamicColor(0x8A5A00, 0xE0A94E);
inline constexpr DynamicColor switchOn = dynamicColor(0x2F6B57, 0x3F7D67);

// The recording problem banners' own colours: text and symbol, fill, border.
inline constexpr DynamicColor bannerInk = dynamicColor(0x8A5300, 0xF0B25A);
inline constexpr DynamicColor bannerFill = dynamicColor(0xFBF1DF, 0x3A3020);
inline constexpr DynamicColor bannerBorder = dynamicColor(0xEBCF9E, 0x5E4A28);

using Weight = FontStyle::Weight;
using Design = FontStyle::Design;
inline constexpr FontStyle displayTitle{30, Weight::regular, Design::serif};
inline constexpr FontStyle pageTitle{26, Weight::regular, Design::serif};
inline constexpr FontStyle sectionTitle{20, Weight::regular, Design::serif};
inline constexpr FontStyle heading{15, Weight::semibold, Design::standard};
inline constexpr FontStyle subheading{13, Weight::semibold, Design::standard};
inline constexpr FontStyle label{13, Weight::medium, Design::standard};
inline constexpr FontStyle reading{14, Weight::regular, Design::standard};
inline constexpr FontStyle body{13, Weight::regular, Design::standard};
inline constexpr FontStyle notesBody{13, Weight::regular, Design::standard};
inline constexpr FontStyle caption{12, Weight::regular, Design::standard};
inline constexpr FontStyle captionStrong{12, Weight::medium, Design::standard};
inline constexpr FontStyle timestamp{12, Weight::medium, Design::monospaced};

} // namespace Theme

// Opacity of a disabled control (the pill button style uses its own, 0.35).
inline constexpr double disabledOpacity = 0.4;

} // namespace tovrin
