#include "OrvelCore/Theme/PopoverPlacement.hpp"

#include <algorithm>

namespace tovrin::PopoverPlacement {
namespace {

struct Span {
    int start = 0;
    int end = 0; // one past the last pixel
    int length() const { return end - start; }
};

// The room along one axis: the window's where a popover of `length` fits in it (the window
// is the control's world, even where it reaches past the screen's edge), else the screen's
// from the window's start on (below the title bar), else the whole screen's. Each is taken
// `margin` in from its ends where the popover fits so.
Span room(int length, Span window, Span screen, int margin) {
    const Span after{std::max(window.start, screen.start), screen.end};
    for (const Span candidate : {window, after, screen}) {
        const Span inset{candidate.start + margin, candidate.end - margin};
        if (length <= inset.length()) return inset;
        if (length <= candidate.length()) return candidate;
    }
    return screen;
}

// `start` moved in from the far end, then from the near one, so a popover larger than the
// room keeps its start in view.
int clampInto(int start, int length, Span room) { return std::max(std::min(start, room.end - length), room.start); }

Edge opposite(Edge edge) {
    switch (edge) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::left: return Edge::right;
    case Edge::right: return Edge::left;
    }
    return edge;
}

// The room on the side of the control that a popover pointing with `edge` takes.
int roomFor(Edge edge, Rect anchor, Span horizontal, Span vertical) {
    switch (edge) {
    case Edge::top: return vertical.end - (anchor.y + anchor.height);
    case Edge::bottom: return anchor.y - vertical.start;
    case Edge::left: return horizontal.end - (anchor.x + anchor.width);
    case Edge::right: return anchor.x - horizontal.start;
    }
    return 0;
}

} // namespace

Placement place(Rect anchor, int width, int wantedHeight, std::optional<Edge> requested, Rect window, Rect screen,
                int margin) {
    // Taller than the screen, it takes the screen's height and scrolls its content.
    const int height = std::min(wantedHeight, std::max(screen.height, 1));
    const Span horizontal =
        room(width, {window.x, window.x + window.width}, {screen.x, screen.x + screen.width}, margin);
    const Span vertical = room(height, {window.y, window.y + window.height}, {screen.y, screen.y + screen.height}, margin);
    Placement placement;
    placement.edge = requested.value_or(Edge::top);
    const auto needed = [&](Edge edge) { return edge == Edge::top || edge == Edge::bottom ? height : width; };
    if (roomFor(placement.edge, anchor, horizontal, vertical) < needed(placement.edge) &&
        roomFor(opposite(placement.edge), anchor, horizontal, vertical) >= needed(opposite(placement.edge)))
        placement.edge = opposite(placement.edge);

    const int centreX = anchor.x + anchor.width / 2;
    const int centreY = anchor.y + anchor.height / 2;
    Rect& frame = placement.frame;
    frame.width = width;
    frame.height = height;
    switch (placement.edge) {
    case Edge::top: frame.y = anchor.y + anchor.height; break;
    case Edge::bottom: frame.y = anchor.y - height; break;
    case Edge::left: frame.x = anchor.x + anchor.width; break;
    case Edge::right: frame.x = anchor.x - width; break;
    }
    const bool vertically = placement.edge == Edge::top || placement.edge == Edge::bottom;
    if (vertically) frame.x = centreX - width / 2;
    else frame.y = centreY - height / 2;
    // Along the control it slides to stay in the room; across, it is pushed in only where it
    // would leave the room, over the control if it must.
    frame.x = clampInto(frame.x, width, horizontal);
    frame.y = clampInto(frame.y, height, vertical);

    const int along = vertically ? centreX - frame.x : centreY - frame.y;
    const int length = vertically ? width : height;
    placement.arrowOffset = std::clamp(along, std::min(arrowInset, length / 2), std::max(length - arrowInset, length / 2));
    return placement;
}

} // namespace tovrin::PopoverPlacement
