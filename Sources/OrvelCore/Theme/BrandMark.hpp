#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// A vector outline in the coordinates of the mark's view box (y grows downwards).
struct VectorPath {
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Element {
        enum class Kind { moveTo, lineTo, curveTo, close };
        Kind kind = Kind::moveTo;
        std::vector<Point> points; // moveTo, lineTo: one; curveTo: two controls, then the end
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;
    bool empty() const { return elements.empty(); }
    bool operator==(const VectorPath&) const = default;
};

struct MarkRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double centerX() const { return x + width / 2; }
    double centerY() const { return y + height / 2; }
};

// The two glyphs of the brand mark, stored as two small SVG documents that both the
// program's own path reader and the SVG image decoder read: a root svg element with the
// view box "14 91 638 484" and one path whose data is an absolute move to the origin, a run
// of absolute cubic segments and "Z ", placed by "translate(x,y)".
extern const std::string_view markLeftSVG;
extern const std::string_view markRightSVG;
inline constexpr MarkRect markViewBox{14, 91, 638, 484};
// The height of the mark's drawing box 20 points wide: round(484 × 20 / 638).
int markHeight();

// The program's reader of the mark documents: the first path data and translation of the
// text, with absolute M, L and C commands; everything else is dropped. Never fails.
namespace QuoteShape {
VectorPath parse(std::string_view document);
// Applies one command with its collected numbers (emptied afterwards) and the offsets.
void appendCommand(VectorPath& path, char command, std::vector<double>& numbers, double offsetX, double offsetY);
// The transform that fits the view box into `frame` (aspect fit, centred): a point p of
// the view box becomes centre(frame) + scale × (p − (333, 333)).
struct Fit {
    double scale = 1;
    double translateX = 0;
    double translateY = 0;
    VectorPath::Point apply(VectorPath::Point point) const { return {translateX + scale * point.x, translateY + scale * point.y}; }
};
Fit fit(const MarkRect& frame);
} // namespace QuoteShape

// Both glyphs as read once from their documents.
const VectorPath& leftGlyphPath();
const VectorPath& rightGlyphPath();

// sRGB of the brand colours.
inline constexpr std::uint32_t brandOrange = 0xFF5A1F;
inline constexpr std::uint32_t brandOrangeDeep = 0xE0440F;

// The application's icon as an SVG document on a 512 × 512 grid: the two glyphs in white on a
// rounded square of the brand orange. The icon theme's files and the windows' icon are drawn
// from it.
std::string applicationIconSVG();

// How the mark looks: each glyph's colour and whether the right one breathes.
struct MarkLook {
    enum class Tint { brand, record };
    Tint left = Tint::brand;
    Tint right = Tint::brand;
    bool pulses = false;
    bool operator==(const MarkLook&) const = default;
};

} // namespace tovrin
