#include <gtest/gtest.h>

#include "OrvelCore/Evidence/EvidenceLayout.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

using namespace EvidenceLayout;

// Every character 10 wide; lines break after the last space that fits.
class MonospaceFace final : public Face {
public:
    double width(std::string_view text) const override {
        return 10.0 * static_cast<double>(Unicode::characterCount(text));
    }
    std::size_t lineLength(std::u16string_view text, std::size_t start, double lineWidth) const override {
        const auto fits = static_cast<std::size_t>(lineWidth / 10);
        if (fits == 0) return 0;
        if (start + fits >= text.size()) return text.size() - start;
        const auto space = text.substr(start, fits + 1).rfind(u' ');
        return space == std::u16string_view::npos || space == 0 ? fits : space + 1;
    }
};

TEST(EvidenceLayoutText, truncateKeepsWordsThenLetters) {
    const MonospaceFace face;
    EXPECT_EQ(truncate("fits", face, 40), "fits");
    EXPECT_EQ(truncate("one two three", face, 80), "one two…");
    EXPECT_EQ(truncate("abcdefghij", face, 50), "abcd…");
    EXPECT_EQ(truncate("alpha, beta", face, 70), "alpha…") << "the comma goes before the ellipsis";
    EXPECT_EQ(truncate("abc", face, 5), "…");
}

TEST(EvidenceLayoutText, wrapNormalisesAndEndsTheLastLineInAnEllipsis) {
    const MonospaceFace face;
    EXPECT_TRUE(wrap("   \n  ", face, 4, 100).empty());
    EXPECT_TRUE(wrap("text", face, 0, 100).empty());
    EXPECT_TRUE(wrap("text", face, 4, 0).empty());
    EXPECT_EQ(wrap("aaa  bbb\nccc", face, 4, 80), (std::vector<std::string>{"aaa bbb", "ccc"}));
    EXPECT_EQ(wrap("aaa bbb ccc ddd", face, 1, 80), (std::vector<std::string>{"aaa bbb…"}));
    const auto lines = wrap("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12", face, 4, 60);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "w1 w2");
    EXPECT_TRUE(lines[3].ends_with("…")) << lines[3];
}

TEST(EvidenceLayoutCard, geometryFollowsThePictureAndTheLines) {
    const Card card = EvidenceLayout::card(2, 1440, 900);
    EXPECT_EQ(card.image, (Rect{56, 56, 1488, 930}));
    EXPECT_EQ(card.textTop, 1038);
    EXPECT_EQ(card.metaBaseline, 1224);
    EXPECT_EQ(card.ruleY, 1268);
    EXPECT_EQ(card.footerBaseline, 1336);
    EXPECT_EQ(card.size, (Size{1600, 1380}));

    struct Case {
        double width, height, pictureHeight;
    };
    for (const Case& each : {Case{0, 0, 930}, Case{1080, 1920, 1116}, Case{2000, 1000, 744}, Case{1920, 1080, 837}})
        EXPECT_EQ(EvidenceLayout::card(1, each.width, each.height).image.height, each.pictureHeight) << each.width;
    EXPECT_EQ(EvidenceLayout::card(0, 1, 1), EvidenceLayout::card(1, 1, 1));
    EXPECT_EQ(EvidenceLayout::card(10, 1, 1).lines, 4);
}

TEST(EvidenceLayoutCard, fitCentresAndCrops) {
    EXPECT_EQ(fit({0, 10}, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(fit({900, 1600}, {56, 56, 1488, 1116}), (Rect{486, 56, 628, 1116}));
    EXPECT_EQ(fit({1440, 900}, {56, 56, 1488, 930}), (Rect{56, 56, 1488, 930}));

    EXPECT_EQ(cursorCrop(UnitPoint{1.0, 0.5}, {2880, 1800}), (Rect{1680, 525, 1200, 750}));
    EXPECT_EQ(cursorCrop(UnitPoint{0.5, 0.5}, {1920, 1080}), (Rect{360, 165, 1200, 750}));
    EXPECT_EQ(cursorCrop(UnitPoint{0.5, 0.5}, {1440, 900}), (Rect{0, 0, 1440, 900}));
    EXPECT_EQ(cursorCrop(std::nullopt, {2880, 1800}), (Rect{0, 0, 2880, 1800}));
    EXPECT_EQ(cursorCrop(UnitPoint{0, 0}, {1600, 500}), (Rect{0, 0, 1200, 500}));
}

TEST(EvidenceLayoutGIF, windowsTimesAndPlans) {
    using Window = std::pair<double, double>;
    struct Case {
        double time, duration;
        Window window;
    };
    for (const Case& each :
         {Case{1, 10, {0, 3}}, Case{9.5, 10, {7, 10}}, Case{1, 2, {0, 2}}, Case{0, 1000, {0, 3}}, Case{5, 0, {0, 0}}}) {
        const auto window = clipWindow(each.time, each.duration, 3);
        EXPECT_DOUBLE_EQ(window.first, each.window.first) << each.time;
        EXPECT_DOUBLE_EQ(window.second, each.window.second) << each.time;
    }
    const auto hundred = clipWindow(100, 1000, 3);
    EXPECT_NEAR(hundred.first, 98.2, 1e-9);
    EXPECT_NEAR(hundred.second, 101.2, 1e-9);

    const auto times = frameTimes(10, 98.2, 101.2);
    ASSERT_EQ(times.size(), 30u);
    EXPECT_DOUBLE_EQ(times.front(), 98.2);
    EXPECT_NEAR(times.back(), 101.1, 1e-9);
    EXPECT_EQ(frameTimes(10, 5, 5.05), (std::vector<double>{5}));
    EXPECT_EQ(frameTimes(0, 5, 8), (std::vector<double>{5}));
    EXPECT_EQ(frameTimes(10, 0, 2).size(), 20u);

    EXPECT_EQ(gifPlans(),
              (std::vector<GIFPlan>{{800, 10}, {720, 8}, {600, 8}, {480, 6}, {400, 5}, {320, 4}, {256, 3}}));
}

} // namespace
} // namespace tovrin
