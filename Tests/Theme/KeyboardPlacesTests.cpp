// Where the keyboard goes in a list, where a page scrolls to show what it reached, and where a
// window goes on a small screen.
#include "OrvelCore/Theme/ListCursor.hpp"
#include "OrvelCore/Theme/ScrollIntoView.hpp"
#include "OrvelCore/Theme/WindowFit.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Key = ListCursor::Key;
using Command = ListCursor::Command;

TEST(ListCursor, keysMoveTheCurrentRowWithinTheList) {
    struct Case {
        const char* name;
        std::size_t from;
        Key key;
        ListCursor::Outcome expected;
    };
    const Case cases[] = {
        {"down", 0, Key::down, {Command::move, 1}},
        {"up", 2, Key::up, {Command::move, 1}},
        {"up at the top stays", 0, Key::up, {}},
        {"down at the end stays", 4, Key::down, {}},
        {"home", 3, Key::home, {Command::move, 0}},
        {"end", 1, Key::end, {Command::move, 4}},
        {"home on the first row", 0, Key::home, {}},
        {"page down", 0, Key::pageDown, {Command::move, 3}},
        {"page down stops at the end", 3, Key::pageDown, {Command::move, 4}},
        {"page up stops at the top", 2, Key::pageUp, {Command::move, 0}},
        {"return opens the current row", 2, Key::activate, {Command::activate, 2}},
        {"the menu key opens its menu", 3, Key::menu, {Command::menu, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListCursor cursor;
        cursor.setCount(5);
        cursor.setCurrent(c.from);
        EXPECT_EQ(cursor.press(c.key, 3), c.expected);
        EXPECT_EQ(cursor.current(), c.expected.command == Command::move ? *c.expected.row : c.from);
    }
}

TEST(ListCursor, anEmptyListHasNoRowAndAFewerRowsKeepTheCursorInside) {
    ListCursor cursor;
    EXPECT_EQ(cursor.current(), std::nullopt);
    EXPECT_EQ(cursor.press(Key::activate), ListCursor::Outcome{});
    cursor.setCount(4);
    EXPECT_EQ(cursor.current(), 0u) << "the first row until another is chosen";
    cursor.setCurrent(3);
    cursor.setCurrent(9);
    EXPECT_EQ(cursor.current(), 3u) << "a row past the end is ignored";
    cursor.setCount(2);
    EXPECT_EQ(cursor.current(), 1u);
    cursor.setCount(0);
    EXPECT_EQ(cursor.current(), std::nullopt);
}

TEST(ListCursor, tabsGoRoundTheEnds) {
    ListCursor tabs(ListCursor::Ends::wrap);
    tabs.setCount(6);
    EXPECT_EQ(tabs.press(Key::up), (ListCursor::Outcome{Command::move, 5}));
    EXPECT_EQ(tabs.press(Key::down), (ListCursor::Outcome{Command::move, 0}));
}

TEST(ScrollIntoView, aPartComesIntoTheBandLeftAboveADockedBar) {
    struct Case {
        const char* name;
        int partTop;
        int partBottom;
        int expected;
    };
    // The page is scrolled by 100; 400 points show, the lowest 100 under the docked bar.
    const Case cases[] = {
        {"shown whole stays", 200, 252, 100},
        {"under the docked bar comes above it", 380, 432, 100 + 432 + 8 - 400},
        {"below the page's view", 700, 752, 100 + 752 + 8 - 400},
        {"above comes to the top", 40, 92, 32},
        {"taller than the band shows its top", 150, 600, 150},
        {"never above the page's start", 2, 54, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrollOffsetToShow(100, 2000, c.partTop, c.partBottom, 100, 400), c.expected);
    }
    EXPECT_EQ(scrollOffsetToShow(100, 150, 700, 752, 100, 400), 150) << "never past the page's end";
}

TEST(WindowFit, theWholeFrameGoesInsideTheWorkArea) {
    using WindowFit::Rect;
    const WindowFit::Margins openbox{1, 24, 1, 5};
    struct Case {
        const char* name;
        Rect wanted;
        WindowFit::Margins frame;
        Rect area;
        Rect expected;
    };
    const Case cases[] = {
        {"fits as wanted", {80, 60, 1120, 600}, openbox, {0, 0, 1366, 768}, {80, 60, 1120, 600}},
        {"as tall as the screen under a frame", {123, 0, 1120, 784}, openbox, {0, 0, 1366, 768},
         {123, 24, 1120, 768 - 24 - 5}},
        {"1280 x 720", {80, 0, 1120, 784}, openbox, {0, 0, 1280, 720}, {80, 24, 1120, 720 - 29}},
        {"a panel above", {80, 10, 1120, 784}, openbox, {0, 30, 1280, 770}, {80, 54, 1120, 770 - 29}},
        {"no window manager", {80, 0, 1120, 784}, {}, {0, 0, 1280, 720}, {80, 0, 1120, 720}},
        {"off the right edge comes back", {900, 40, 1120, 600}, openbox, {0, 0, 1280, 800},
         {1280 - 1 - 1120, 40, 1120, 600}},
        {"the minimum wins, the title bar in view", {0, 0, 820, 544}, openbox, {0, 0, 800, 500},
         {1, 24, 820, 544}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowFit::fit(c.wanted, c.frame, c.area, 820, 544), c.expected);
    }
}

} // namespace
} // namespace tovrin
