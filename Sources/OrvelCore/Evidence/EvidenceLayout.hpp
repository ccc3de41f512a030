#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin {

// The geometry and text fitting of evidence cards and GIFs: where each part of a card goes,
// how a picture sits in its frame, which part of a video frame is shown around a focus
// point, which seconds a GIF covers and the sizes a GIF steps down through. Nothing here
// draws or reads files; lengths are card pixels (or video pixels), times seconds.
namespace EvidenceLayout {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// A point as fractions of a frame, x from the left edge, y from the top edge.
struct UnitPoint {
    double x = 0;
    double y = 0;
    bool operator==(const UnitPoint&) const = default;
};

// A text face as the layout measures it; the drawing layer supplies it.
class Face {
public:
    virtual ~Face() = default;
    // The typographic width of the text set on one line.
    virtual double width(std::string_view text) const = 0;
    // The length, in UTF-16 units, of the line that the typesetter breaks off `text` from
    // `start` (UTF-16 units) for a line `width` wide; 0 when nothing fits.
    virtual std::size_t lineLength(std::u16string_view text, std::size_t start, double width) const = 0;
};

struct GIFPlan {
    int width = 0;
    int fps = 0;
    bool operator==(const GIFPlan&) const = default;
};

// One card's geometry, measured down from the top of the canvas.
struct Card {
    Size size;
    Rect image;
    double textTop = 0;
    int lines = 1;
    double metaBaseline = 0;
    double ruleY = 0;
    double footerBaseline = 0;
    bool operator==(const Card&) const = default;
};

constexpr double cardWidth = 1600;
constexpr double margin = 56;
constexpr double pictureWidth = 1488;
constexpr int maximumLines = 4;

double textWidth(std::string_view text, const Face& face);

// One line no wider than `maximum`: the text itself when it fits, else its first words (or
// characters) followed by "…".
std::string truncate(std::string_view text, const Face& face, double maximum);

// The text's words broken into at most `maximumLines` lines of `width`; the last line ends in
// "…" when the text goes on.
std::vector<std::string> wrap(std::string_view text, const Face& face, int maximumLines, double width);

// The geometry of a card with `lines` lines of item text over a picture of that size
// (zero when unknown).
Card card(int lines, double pictureWidth, double pictureHeight);

// Where a picture of `picture` size goes inside `target`: scaled to fit, centred, integral.
Rect fit(Size picture, Rect target);

// The part of a frame to show: a 1200-wide, 16:10 cut around the focus point for frames
// from 1600 pixels wide, else the whole frame.
Rect cursorCrop(std::optional<UnitPoint> focus, Size frame);

// The seconds a clip of `length` covers around `time` of a medium `duration` long.
std::pair<double, double> clipWindow(double time, double duration, double length);

// The moments at which frames are taken from `start` to `end`.
std::vector<double> frameTimes(int fps, double start, double end);

// The GIF sizes tried in order, largest first.
std::vector<GIFPlan> gifPlans();

// Rounds halves away from zero, as every rounding of the layout does.
double rounded(double value);

} // namespace EvidenceLayout
} // namespace tovrin
