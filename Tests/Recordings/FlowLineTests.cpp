#include "OrvelCore/Recordings/FlowLine.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Size = FlowLine::Size;
using Frame = FlowLine::Frame;

// Children of fixed sizes, whatever the proposal.
std::vector<FlowLine::Measure> fixed(std::initializer_list<Size> sizes) {
    std::vector<FlowLine::Measure> children;
    for (const Size size : sizes) children.push_back([size](std::optional<double>) { return size; });
    return children;
}

TEST(FlowLineTest, measuresLinesThatBreakOnlyWhenTheNextChildWouldPassTheWidth) {
    const struct {
        const char* name;
        double spacing;
        std::optional<double> width;
        std::initializer_list<Size> children;
        Size fits;
    } cases[] = {
        {"no children", 10, 100.0, {}, {0, 0}},
        {"an exact fit stays on the line", 10, 100.0, {{40, 14}, {50, 14}}, {100, 14}},
        {"one point less wraps", 10, 99.0, {{40, 14}, {50, 20}}, {50, 37}},
        {"a wide child alone reports the proposed width", 10, 100.0, {{160, 12}}, {100, 12}},
        {"without a width, one line", 8, std::nullopt, {{40, 10}, {40, 12}, {40, 11}}, {136, 12}},
        {"lines of 14 and 20 make 37", 0, 50.0, {{30, 14}, {30, 20}}, {30, 37}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowLine flow{c.spacing};
        EXPECT_EQ(flow.sizeThatFits(c.width, fixed(c.children)), c.fits);
    }
}

TEST(FlowLineTest, placesChildrenTopAlignedAndWrapsBelowTheTallest) {
    FlowLine flow{8};
    EXPECT_TRUE(flow.place({0, 0, 100, 50}, {}).empty());

    const auto three = flow.place({0, 0, 100, 50}, fixed({{40, 10}, {40, 16}, {40, 12}}));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (Frame{0, 0, 40, 10}));
    EXPECT_EQ(three[1], (Frame{48, 0, 40, 16})) << "same line, top-aligned";
    EXPECT_EQ(three[2], (Frame{0, 19, 40, 12})) << "3 points below the taller child";

    const auto offset = flow.place({20, 5, 88, 50}, fixed({{40, 10}, {40, 10}}));
    EXPECT_EQ(offset[1], (Frame{68, 5, 40, 10})) << "x + w equal to the right edge stays on the line";

    const auto wide = flow.place({0, 0, 100, 50}, fixed({{150, 10}, {20, 10}}));
    EXPECT_EQ(wide[0], (Frame{0, 0, 100, 10})) << "narrowed to the bounds, first on its line";
    EXPECT_EQ(wide[1], (Frame{0, 13, 20, 10}));
}

TEST(FlowLineTest, childrenAreAskedWithTheProposal) {
    std::vector<std::optional<double>> asked;
    const FlowLine::Measure child = [&](std::optional<double> width) {
        asked.push_back(width);
        return Size{10, 10};
    };
    FlowLine flow{4};
    flow.sizeThatFits(std::nullopt, {child});
    flow.sizeThatFits(70.0, {child});
    flow.place({0, 0, 90, 10}, {child});
    EXPECT_EQ(asked, (std::vector<std::optional<double>>{std::nullopt, 70.0, 90.0}));
}

} // namespace
} // namespace tovrin
