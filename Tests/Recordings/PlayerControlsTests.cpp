#include "OrvelCore/Recordings/PlayerControls.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using namespace PlayerControls;

TEST(PlayerControlsTest, theBarKeepsItsPartsInOrderAndDropsTheVolumeSliderWhenNarrow) {
    const struct {
        const char* name;
        double width;
        bool volume;
    } cases[] = {
        {"the side column's player", 320, true},
        {"full screen", 1280, true},
        {"a narrow window's player", 230, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bar bar = layout(c.width, 70);
        const Span order[] = {bar.playPause, bar.time, bar.track, bar.mute, bar.volume, bar.fullScreen};
        for (std::size_t index = 1; index < std::size(order); ++index)
            EXPECT_LE(order[index - 1].right(), order[index].left) << "part " << index << " overlaps the one before";
        EXPECT_GE(bar.playPause.left, 0);
        EXPECT_LE(bar.fullScreen.right(), c.width);
        EXPECT_GE(bar.track.width, c.volume ? shortestTrack : 0.0);
        EXPECT_EQ(bar.volume.width > 0, c.volume);
        EXPECT_EQ(bar.mute.width, buttonSide) << "mute stays";
    }
}

TEST(PlayerControlsTest, aPressReachesThePartUnderIt) {
    const Bar bar = layout(320, 70);
    const struct {
        const char* name;
        double x;
        Part part;
    } cases[] = {
        {"play or pause", bar.playPause.centre(), Part::playPause},
        {"the time text", bar.time.centre(), Part::none},
        {"the scrubber's start", bar.track.left, Part::track},
        {"just before it", bar.track.left - 2, Part::track},
        {"the scrubber's end", bar.track.right() + 2, Part::track},
        {"mute", bar.mute.centre(), Part::mute},
        {"the volume at its loudest", bar.volume.right(), Part::volume},
        {"full screen", bar.fullScreen.centre(), Part::fullScreen},
        {"past the last button", 319, Part::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partAt(bar, c.x), c.part);
    }
    EXPECT_EQ(partAt(layout(230, 70), layout(230, 70).fullScreen.left - 8), Part::mute)
        << "without a slider nothing stands for it";
}

TEST(PlayerControlsTest, theScrubberAndTheSliderMapPointsWithinTheirRange) {
    const Span track{100, 200};
    const struct {
        const char* name;
        double x;
        double duration;
        double time;
    } cases[] = {
        {"the start", 100, 10, 0},
        {"the middle", 200, 10, 5},
        {"before the start", 40, 10, 0},
        {"past the end", 400, 10, 10},
        {"no length", 200, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(timeAt(c.x, track, c.duration), c.time);
    }
    EXPECT_DOUBLE_EQ(progress(2.5, 10), 0.25);
    EXPECT_DOUBLE_EQ(progress(12, 10), 1);
    EXPECT_DOUBLE_EQ(progress(3, 0), 0);
    EXPECT_DOUBLE_EQ(levelAt(12, Span{0, 48}), 0.25);
    EXPECT_DOUBLE_EQ(levelAt(-3, Span{0, 48}), 0);
    EXPECT_DOUBLE_EQ(levelAt(80, Span{0, 48}), 1);
}

TEST(PlayerControlsTest, theTimeTextShowsThePositionAndTheLength) {
    EXPECT_EQ(timeText(4.2, 10), "0:04 / 0:10");
    EXPECT_EQ(timeText(3725, 4000), "1:02:05 / 1:06:40");
    EXPECT_EQ(timeText(4.2, 0), "0:04") << "a length not known yet is left out";
}

TEST(PlayerControlsTest, theVolumeKeysStepByATenthWithinTheRangeAndLandOnWholeSteps) {
    const struct {
        double level;
        int steps;
        double expected;
    } cases[] = {
        {1.0, 1, 1.0}, {1.0, -1, 0.9}, {0.0, -1, 0.0}, {0.0, 1, 0.1},
        {0.25, 1, 0.3}, // a level a drag left between steps goes to the next whole one
        {0.33, -1, 0.3}, {0.5, -10, 0.0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::to_string(each.level) + " by " + std::to_string(each.steps));
        EXPECT_NEAR(steppedLevel(each.level, each.steps), each.expected, 1e-9);
    }
    EXPECT_EQ(levelText(0.9), "90%");
    EXPECT_EQ(levelText(0), "0%");
    EXPECT_EQ(levelText(1.4), "100%");
}

} // namespace
} // namespace tovrin
