#include "OrvelCore/Theme/WindowFit.hpp"

#include <algorithm>

namespace tovrin::WindowFit {
namespace {

// One axis: the start and length of the window's own area, its frame adding `before` and
// `after`, inside the span from `areaStart` of `areaLength`.
void fitAxis(int& start, int& length, int before, int after, int areaStart, int areaLength, int minimum) {
    const int room = areaLength - before - after;
    length = std::max(std::min(length, room), minimum);
    const int lowest = areaStart + before;
    const int highest = areaStart + areaLength - after - length;
    // Past the far edge first, then the near one: a window larger than the area keeps its
    // title bar and left edge in view.
    start = std::max(std::min(start, highest), lowest);
}

} // namespace

Rect fit(Rect wanted, Margins frame, Rect workArea, int minimumWidth, int minimumHeight) {
    Rect placed = wanted;
    fitAxis(placed.x, placed.width, frame.left, frame.right, workArea.x, workArea.width, minimumWidth);
    fitAxis(placed.y, placed.height, frame.top, frame.bottom, workArea.y, workArea.height, minimumHeight);
    return placed;
}

} // namespace tovrin::WindowFit
