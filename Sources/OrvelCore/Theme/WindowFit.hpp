#pragma once

namespace tovrin {

// Placing a window on a small screen: the whole frame, title bar and borders included, goes
// inside the work area (the screen less its panels), so that the title bar's move, minimise and
// close stay within reach. Sizes are in the desktop's pixels.
namespace WindowFit {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};
// What the window manager's frame adds on each side of the window's own area; all 0 with no
// window manager.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Margins&) const = default;
};

// The window's own area nearest `wanted` whose frame fits in `workArea`: as large as wanted
// when that fits, else as large as the work area allows but never under the minimum size; moved
// in from any edge it would cross, the top left kept in view when even the minimum does not fit.
Rect fit(Rect wanted, Margins frame, Rect workArea, int minimumWidth, int minimumHeight);

} // namespace WindowFit
} // namespace tovrin
