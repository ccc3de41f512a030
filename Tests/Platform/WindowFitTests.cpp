#include "Platform/Linux/WindowFit.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// The recordings window's first size on the two small laptop screens, and saved frames that
// lie partly or wholly off them.
TEST(WindowFit, aFrameIsClampedToTheScreenAndMovedOntoIt) {
    const QRect laptop(0, 0, 1366, 768);
    const QRect small(0, 0, 1280, 720);
    const QRect besideIt(1366, 0, 1920, 1080); // a second screen to the right
    struct Case {
        const char* name;
        QRect frame;
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        {"a window that fits stays", QRect(100, 50, 800, 600), laptop, QRect(100, 50, 800, 600)},
        {"centred and too tall", QRect(123, 4, 1120, 784), laptop, QRect(123, 0, 1120, 768)},
        {"too wide and too tall", QRect(0, 0, 1600, 1000), small, QRect(0, 0, 1280, 720)},
        {"saved off the bottom right", QRect(3000, 2000, 1120, 760), small, QRect(160, 0, 1120, 720)},
        {"saved above and left of it", QRect(-500, -300, 900, 500), laptop, QRect(0, 0, 900, 500)},
        {"half over the edge", QRect(1000, 500, 800, 400), laptop, QRect(566, 368, 800, 400)},
        {"on a screen that does not start at the origin", QRect(3000, 100, 800, 600), besideIt,
         QRect(2486, 100, 800, 600)},
        {"no screen area leaves it as it is", QRect(10, 10, 50, 50), QRect(), QRect(10, 10, 50, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowFit::fitted(c.frame, c.area), c.expected);
    }
}

} // namespace
} // namespace tovrin
