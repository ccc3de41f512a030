// Where a popover goes beside its control: inside the control's window below its title bar,
// else on the screen, with its arrow on the control.
#include "OrvelCore/Theme/PopoverPlacement.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using PopoverPlacement::Edge;
using PopoverPlacement::Placement;
using PopoverPlacement::Rect;

TEST(PopoverPlacement, aPopoverLiesInsideItsWindowBesideItsControl) {
    const Rect screen{0, 0, 1280, 720};
    const Rect window{100, 60, 1000, 600}; // its own area: the title bar above y = 60
    struct Case {
        const char* name;
        Rect anchor;
        int width;
        int height;
        std::optional<Edge> requested;
        Rect window;
        Placement expected;
        int margin = 0;
    };
    const Case cases[] = {
        {"below the control, centred on it", {500, 200, 40, 20}, 200, 100, std::nullopt, window,
         {{420, 220, 200, 100}, Edge::top, 100}},
        {"above where there is no room below", {500, 600, 40, 20}, 200, 100, std::nullopt, window,
         {{420, 500, 200, 100}, Edge::bottom, 100}},
        // The account button at the foot of a sidebar along the window's left edge.
        {"slid in from the window's left edge", {110, 610, 180, 44}, 300, 200, Edge::bottom, window,
         {{100, 410, 300, 200}, Edge::bottom, 100}},
        // A task's button near the top of the page: the popover would cover the title bar.
        {"slid down below the title bar", {900, 70, 26, 26}, 340, 400, Edge::right, window,
         {{560, 60, 340, 400}, Edge::right, 23}},
        {"slid up from the window's foot", {900, 630, 26, 26}, 340, 400, Edge::right, window,
         {{560, 260, 340, 400}, Edge::right, 380}},
        {"to the right where there is no room on the left", {120, 300, 26, 26}, 340, 200, Edge::right, window,
         {{146, 213, 340, 200}, Edge::left, 100}},
        {"the requested side when neither has room", {400, 300, 26, 26}, 340, 200, Edge::right, {100, 60, 500, 600},
         {{100, 213, 340, 200}, Edge::right, 100}},
        {"taller than the window: on the screen below the title bar", {900, 300, 26, 26}, 340, 640, Edge::right, window,
         {{560, 60, 340, 640}, Edge::right, 253}},
        {"taller than the screen: the screen's height", {900, 300, 26, 26}, 340, 900, Edge::right, window,
         {{560, 0, 340, 720}, Edge::right, 313}},
        {"the arrow kept from the corner", {100, 300, 10, 20}, 300, 100, Edge::top, window,
         {{100, 320, 300, 100}, Edge::top, 20}},
        // A plain panel keeps clear of the window's edges, where there is room to.
        {"kept from the window's left edge", {110, 610, 180, 44}, 300, 200, Edge::bottom, window,
         {{108, 410, 300, 200}, Edge::bottom, 92}, 8},
        {"kept from the window's foot", {900, 630, 26, 26}, 340, 400, Edge::right, window,
         {{560, 252, 340, 400}, Edge::right, 380}, 8},
        {"flush where the margin leaves no room", {900, 300, 26, 26}, 340, 590, Edge::right, window,
         {{560, 60, 340, 590}, Edge::right, 253}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement placed = PopoverPlacement::place(c.anchor, c.width, c.height, c.requested, c.window, screen, c.margin);
        EXPECT_EQ(placed.edge, c.expected.edge);
        EXPECT_EQ(placed.frame.x, c.expected.frame.x);
        EXPECT_EQ(placed.frame.y, c.expected.frame.y);
        EXPECT_EQ(placed.frame.width, c.expected.frame.width);
        EXPECT_EQ(placed.frame.height, c.expected.frame.height);
        EXPECT_EQ(placed.arrowOffset, c.expected.arrowOffset);
    }
}

} // namespace
} // namespace tovrin
