#pragma once

#include <optional>

#include "OrvelCore/Theme/WindowFit.hpp"

namespace tovrin {

// Where a popover goes beside the control it belongs to: inside the control's window (below its
// title bar, which the window manager draws above the window's own area) wherever it fits
// there, else on the screen below the title bar, else on the screen. Sizes are in the desktop's
// pixels.
namespace PopoverPlacement {

using Rect = WindowFit::Rect;

// The popover's edge that points at the control: top puts it below the control, bottom above,
// left to its right and right to its left.
enum class Edge { top, bottom, left, right };

struct Placement {
    Rect frame;
    Edge edge = Edge::top;
    // How far along the pointing edge the control's centre is, from the popover's left or top
    // edge: where its arrow goes, kept `arrowInset` from its corners.
    int arrowOffset = 0;
    bool operator==(const Placement&) const = default;
};

inline constexpr int arrowInset = 20;

// The popover of `width` by `height` for the control at `anchor`. `requested` is the edge its
// owner asks for (none: below the control where it fits, else above); it gives way to the
// opposite side only where that side has room and its own has not. `window` is the window's
// own area, `screen` the screen's work area. A popover taller than the screen is given the
// screen's height, and its owner scrolls what does not fit. `margin` is kept between the
// popover and the edges of its room wherever it fits with it: a popover drawn as a plain
// panel, with no shadow round it, would otherwise lie flush with the window's edge.
Placement place(Rect anchor, int width, int wantedHeight, std::optional<Edge> requested, Rect window, Rect screen,
                int margin = 0);

} // namespace PopoverPlacement
} // namespace tovrin
