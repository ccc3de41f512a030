#include "OrvelCore/Theme/BrandMark.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Theme/PillMarkPulse.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = VectorPath::Element::Kind;
using Point = VectorPath::Point;

VectorPath::Element move(double x, double y) { return {Kind::moveTo, {{x, y}}}; }
VectorPath::Element line(double x, double y) { return {Kind::lineTo, {{x, y}}}; }
VectorPath::Element curve(Point a, Point b, Point end) { return {Kind::curveTo, {a, b, end}}; }
VectorPath::Element close() { return {Kind::close, {}}; }

std::string document(const std::string& data, const std::string& transform = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"" + data + "\"" +
           (transform.empty() ? "" : " transform=\"" + transform + "\"") + "/></svg>";
}

TEST(QuoteShape, readsThePathDataOfTheMarkDocuments) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<VectorPath::Element> expected;
    };
    const Case cases[] = {
        {"no attribute opening", "<svg><path D=\"M 1 2\"/></svg>", {}},
        {"no closing quote", "<svg><path d=\"M 1 2 L 3 4", {}},
        {"numbers before the first letter move", document("10 20 L 30 40"), {move(10, 20), line(30, 40)}},
        {"a move with further pairs draws lines and drops the odd number", document("M 1 2 3 4 5"),
         {move(1, 2), line(3, 4)}},
        {"a curve with eight numbers draws one and drops two", document("M 0 0 C 1 2 3 4 5 6 7 8"),
         {move(0, 0), curve({1, 2}, {3, 4}, {5, 6})}},
        {"relative and other commands draw nothing", document("M 1 1 m 5 5 l 1 1 c 1 2 3 4 5 6 H 3 V 4 S 1 2 3 4 Q 1 2 3 4 A 1 1 0 0 1 2 2 L 9 9"),
         {move(1, 1), line(9, 9)}},
        {"z closes like Z and numbers after it are dropped", document("M 1 1 L 2 2 z 7 7 Z"),
         {move(1, 1), line(2, 2), close(), close()}},
        {"an exponent is one number", document("M 1e-3 2"), {move(0.001, 2)}},
        {"a minus after digits starts a number", document("M 1-2"), {move(1, -2)}},
        {"a leading minus too", document("M -1-2"), {move(-1, -2)}},
        {"two points make an unreadable number", document("M 1.5.5 2 3"), {move(2, 3)}},
        {"an upper-case E is a command", document("M 3 4 L 1E5 6 L 7 8"), {move(3, 4), line(7, 8)}},
        {"a tab spoils its number", document("M 1\t 2 3 4"), {move(2, 3)}},
        {"so does a line break", document("M 1\n2 3 4"), {move(3, 4)}},
        {"a comma separates numbers", document("M1,2L3,4"), {move(1, 2), line(3, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteShape::parse(c.text).elements, c.expected);
    }
}

TEST(QuoteShape, readsTheTranslation) {
    struct Case {
        const char* name;
        const char* transform;
        Point expected;
    };
    const Case cases[] = {
        {"two numbers", "translate(10.5,-3)", {10.5, -3}},
        {"spaces around the numbers", "translate( 4 , 5 )", {4, 5}},
        {"a space instead of a comma", "translate(4 5)", {0, 0}},
        {"an empty first piece", "translate(,5)", {5, 0}},
        {"one number", "translate(7)", {7, 0}},
        {"no closing bracket", "translate(7,8", {0, 0}},
        {"an unreadable piece is skipped", "translate(x,9)", {9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VectorPath path = QuoteShape::parse(document("M 1 2", c.transform));
        ASSERT_EQ(path.elements.size(), 1u);
        EXPECT_EQ(path.elements[0].points[0], (Point{1 + c.expected.x, 2 + c.expected.y}));
    }
}

TEST(QuoteShape, theMarkDocumentsKeepToTheirForm) {
    struct Case {
        const char* name;
        std::string_view document;
        std::size_t curves;
    };
    const Case cases[] = {{"left", markLeftSVG, 59}, {"right", markRightSVG, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VectorPath path = QuoteShape::parse(c.document);
        ASSERT_EQ(path.elements.size(), c.curves + 2);
        EXPECT_EQ(path.elements.front().kind, Kind::moveTo);
        EXPECT_EQ(path.elements.back().kind, Kind::close);
        EXPECT_NE(c.document.find("viewBox=\"14 91 638 484\""), std::string_view::npos);
        for (const auto& element : path.elements)
            for (const Point& point : element.points) {
                EXPECT_GE(point.x, markViewBox.x);
                EXPECT_LE(point.x, markViewBox.x + markViewBox.width);
                EXPECT_GE(point.y, markViewBox.y);
                EXPECT_LE(point.y, markViewBox.y + markViewBox.height);
            }
    }
    // The left glyph lies left of the right one.
    EXPECT_LT(leftGlyphPath().elements[0].points[0].x, rightGlyphPath().elements[0].points[0].x);
    EXPECT_EQ(markHeight(), 15);
}

TEST(QuoteShape, fitsTheViewBoxIntoAFrame) {
    struct Case {
        const char* name;
        MarkRect frame;
        double scale;
    };
    const Case cases[] = {
        {"wide: by height, centred across", {0, 0, 40, 15}, 15.0 / 484},
        {"tall: by width, centred down", {0, 0, 20, 40}, 20.0 / 638},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = QuoteShape::fit(c.frame);
        EXPECT_DOUBLE_EQ(fit.scale, c.scale);
        const Point centre = fit.apply({333, 333});
        EXPECT_DOUBLE_EQ(centre.x, c.frame.centerX());
        EXPECT_DOUBLE_EQ(centre.y, c.frame.centerY());
    }
}

TEST(PillMarkPulse, breathesOnlyWhilePulsingWithMotion) {
    struct Case {
        const char* name;
        MarkLook look;
        bool reduceMotion;
        bool override;
        bool breathes;
    };
    const MarkLook pulsing{MarkLook::Tint::brand, MarkLook::Tint::record, true};
    const MarkLook still{MarkLook::Tint::brand, MarkLook::Tint::record, false};
    const Case cases[] = {
        {"pulsing", pulsing, false, false, true},
        {"not pulsing", still, false, false, false},
        {"reduce motion", pulsing, true, false, false},
        {"the owner's override", pulsing, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        PillMarkPulse pulse(queue, queue);
        pulse.show(c.look, c.reduceMotion, c.override);
        double lowest = 1;
        for (int step = 0; step < 250; ++step) {
            queue.advanceBy(8ms);
            lowest = std::min(lowest, pulse.rightOpacity());
        }
        if (c.breathes) EXPECT_NEAR(lowest, 0.5, 0.01);
        else EXPECT_EQ(lowest, 1.0);
    }
}

TEST(PillMarkPulse, aStillLookBringsTheGlyphBackAndTheSameLookDoesNotRestart) {
    ManualMainQueue queue;
    PillMarkPulse pulse(queue, queue);
    const MarkLook pulsing{MarkLook::Tint::brand, MarkLook::Tint::record, true};
    pulse.show(pulsing, false, false);
    queue.advanceBy(600ms);
    const double during = pulse.rightOpacity();
    EXPECT_LT(during, 0.9);
    pulse.setLook(pulsing); // the same look: the breath goes on
    EXPECT_EQ(pulse.rightOpacity(), during);
    pulse.setLook({MarkLook::Tint::brand, MarkLook::Tint::brand, false});
    EXPECT_EQ(pulse.rightOpacity(), 1.0);
    queue.advanceBy(200ms);
    EXPECT_EQ(pulse.rightOpacity(), 1.0);
}

TEST(PillMarkPulse, turningOnReduceMotionStopsTheBreathAtOnce) {
    ManualMainQueue queue;
    PillMarkPulse pulse(queue, queue);
    pulse.show({MarkLook::Tint::record, MarkLook::Tint::record, true}, false, false);
    queue.advanceBy(900ms);
    EXPECT_LT(pulse.rightOpacity(), 0.6);
    pulse.setReduceMotion(true);
    EXPECT_EQ(pulse.rightOpacity(), 1.0);
}

} // namespace
} // namespace tovrin
