#include "OrvelCore/Settings/KeycapLayout.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using KeycapLayout::Size;

TEST(KeycapLayout, oneCharacterKeysAreSquareWithALargerLetter) {
    struct Case {
        Size size;
        const char* text;
        double font, padding, minimum, radius, offset;
    };
    const Case cases[] = {
        {Size::regular, "R", 13, 0, 28, 6, 2},      {Size::regular, "", 13, 0, 28, 6, 2},
        {Size::regular, "Space", 12, 8, 28, 6, 2},  {Size::regular, "…", 13, 0, 28, 6, 2},
        {Size::small, "R", 11, 0, 20, 4.5, 1.5},    {Size::small, "Ctrl", 10, 6, 20, 4.5, 1.5},
        {Size::regular, "é", 13, 0, 28, 6, 2}, // one character in two bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = KeycapLayout::metrics(c.size, c.text);
        EXPECT_EQ(m.fontSize, c.font);
        EXPECT_EQ(m.padding, c.padding);
        EXPECT_EQ(m.minimum, c.minimum);
        EXPECT_EQ(m.cornerRadius, c.radius);
        EXPECT_EQ(m.edgeOffset, c.offset);
    }
    EXPECT_EQ(KeycapLayout::spacing(Size::regular, true), 6);
    EXPECT_EQ(KeycapLayout::spacing(Size::regular, false), 4);
    EXPECT_EQ(KeycapLayout::spacing(Size::small, true), 4);
}

TEST(KeycapLayout, aRowReadsItsSpokenNames) {
    EXPECT_EQ(KeycapLayout::spokenLabel({{"Ctrl", "Control"}, {"…", ""}}), "Control");
    EXPECT_EQ(KeycapLayout::spokenLabel({{"Ctrl", "Control"}, {"Alt", "Alt"}, {"R", "R"}}), "Control Alt R");
    EXPECT_EQ(KeycapLayout::spokenLabel({}), "");
    EXPECT_TRUE(KeycapLayout::isPlaceholder({"…", ""}));
    EXPECT_FALSE(KeycapLayout::isPlaceholder({"…", "more"}));
    EXPECT_FALSE(KeycapLayout::isPlaceholder({"R", ""}));
}

} // namespace
} // namespace tovrin
