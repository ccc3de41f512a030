#include "OrvelCore/Theme/ThemeAppearance.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Theme/Animation.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(ThemeAppearance, followsTheDesktopUnlessOverridden) {
    struct Case {
        const char* name;
        DesktopAppearanceValues desktop;
        std::optional<Appearance> appearanceOverride;
        std::optional<bool> reduceMotionOverride;
        Appearance appearance;
        bool reduceMotion;
    };
    const Case cases[] = {
        {"no portal: light, motion on", {}, std::nullopt, std::nullopt, Appearance::light, false},
        {"prefers dark", {1u, true}, std::nullopt, std::nullopt, Appearance::dark, false},
        {"no preference", {0u, true}, std::nullopt, std::nullopt, Appearance::light, false},
        {"prefers light", {2u, true}, std::nullopt, std::nullopt, Appearance::light, false},
        {"an unknown scheme", {7u, std::nullopt}, std::nullopt, std::nullopt, Appearance::light, false},
        {"animations off", {std::nullopt, false}, std::nullopt, std::nullopt, Appearance::light, true},
        {"an override wins over a dark desktop", {1u, false}, Appearance::light, false, Appearance::light, false},
        {"an override wins over a light desktop", {2u, true}, Appearance::dark, true, Appearance::dark, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemeAppearance appearance;
        appearance.setDesktop(c.desktop);
        appearance.setAppearanceOverride(c.appearanceOverride);
        appearance.setReduceMotionOverride(c.reduceMotionOverride);
        EXPECT_EQ(appearance.appearance(), c.appearance);
        EXPECT_EQ(appearance.reduceMotion(), c.reduceMotion);
    }
}

TEST(ThemeAppearance, announcesOnlyChangesOfWhatIsDrawn) {
    ThemeAppearance appearance;
    int changes = 0;
    auto connection = appearance.changed.connect([&] { ++changes; });
    appearance.setDesktop({0u, true}); // still light with motion
    EXPECT_EQ(changes, 0);
    appearance.setDesktop({1u, true});
    EXPECT_EQ(changes, 1);
    appearance.setAppearanceOverride(Appearance::dark); // already dark
    EXPECT_EQ(changes, 1);
    appearance.setDesktop({2u, true}); // hidden by the override
    EXPECT_EQ(changes, 1);
    appearance.setAppearanceOverride(std::nullopt);
    EXPECT_EQ(changes, 2);
    appearance.setDesktop({2u, false});
    EXPECT_EQ(changes, 3);
}

TEST(Easing, startsAtZeroEndsAtOneAndStaysInside) {
    for (const Easing easing : {Easing::linear, Easing::easeIn, Easing::easeOut, Easing::easeInOut}) {
        SCOPED_TRACE(static_cast<int>(easing));
        EXPECT_DOUBLE_EQ(eased(easing, 0), 0);
        EXPECT_DOUBLE_EQ(eased(easing, 1), 1);
        EXPECT_DOUBLE_EQ(eased(easing, -3), 0);
        EXPECT_DOUBLE_EQ(eased(easing, 4), 1);
        for (double t = 0; t <= 1; t += 0.05) {
            EXPECT_GE(eased(easing, t + 0.05), eased(easing, t) - 1e-12);
        }
    }
    EXPECT_GT(eased(Easing::easeOut, 0.5), 0.5);
    EXPECT_LT(eased(Easing::easeIn, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(eased(Easing::easeInOut, 0.5), 0.5);
}

TEST(Animation, runsOnceToExactlyOneAndStops) {
    ManualMainQueue queue;
    Animation animation(queue, queue);
    std::vector<double> values;
    animation.start(150ms, Easing::linear, Animation::Repeat::once, [&](double value) { values.push_back(value); });
    ASSERT_EQ(values, std::vector<double>{0});
    queue.advanceBy(72ms);
    EXPECT_NEAR(values.back(), 72.0 / 150, 1e-9);
    queue.advanceBy(200ms);
    EXPECT_EQ(values.back(), 1);
    EXPECT_FALSE(animation.running());
    const std::size_t steps = values.size();
    queue.advanceBy(1s);
    EXPECT_EQ(values.size(), steps);
}

TEST(Animation, reversingGoesUpAndBackDownForever) {
    ManualMainQueue queue;
    Animation animation(queue, queue);
    double value = -1;
    animation.start(900ms, Easing::linear, Animation::Repeat::foreverReversing, [&](double next) { value = next; });
    queue.advanceBy(448ms);
    EXPECT_NEAR(value, 448.0 / 900, 1e-9);
    queue.advanceBy(904ms); // 1352 ms, a step: on the way down
    EXPECT_NEAR(value, 1 - 452.0 / 900, 1e-9);
    queue.advanceBy(1800ms * 10);
    EXPECT_TRUE(animation.running());
    animation.stop();
    const double stopped = value;
    queue.advanceBy(1s);
    EXPECT_EQ(value, stopped);
}

TEST(Animation, aRestartReplacesTheRunningOne) {
    ManualMainQueue queue;
    Animation animation(queue, queue);
    int first = 0;
    int second = 0;
    animation.start(1s, Easing::linear, Animation::Repeat::foreverReversing, [&](double) { ++first; });
    animation.start(100ms, Easing::easeOut, Animation::Repeat::once, [&](double) { ++second; });
    const int firstSteps = first;
    queue.advanceBy(1s);
    EXPECT_EQ(first, firstSteps);
    EXPECT_GT(second, 1);
    EXPECT_FALSE(animation.running());
}

} // namespace
} // namespace tovrin
