#include "OrvelCore/Theme/AudioPlayerCardModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Support/FakePlayerController.hpp"

namespace tovrin {
namespace {

using namespace AudioPlayerCardModel;

TEST(AudioPlayerCard, countsOneBarPerFourPoints) {
    const std::pair<double, int> cases[] = {{398, 100}, {400, 100}, {0, 1}, {-50, 1}, {2, 1}, {6, 2},
                                            {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const auto& [width, bars] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(barCount(width), bars);
    }
}

TEST(AudioPlayerCard, colorsTheBarsThePlayheadHasPassed) {
    const double playhead = playheadX(400, 30, 60);
    EXPECT_EQ(playhead, 200);
    EXPECT_TRUE(barPlayed(49, playhead));
    EXPECT_FALSE(barPlayed(50, playhead));
    EXPECT_EQ(playheadX(400, 30, 0), 0); // no duration: nothing played
    EXPECT_FALSE(barPlayed(0, playheadX(400, 30, 0)));
}

TEST(AudioPlayerCard, mapsPointsToTimesWithinTheAudio) {
    struct Case {
        const char* name;
        double x;
        double width;
        double duration;
        double expected;
    };
    const Case cases[] = {
        {"the middle", 200, 400, 60, 30},
        {"beyond the right edge", 900, 400, 60, 60},
        {"beyond the left edge", -20, 400, 60, 0},
        {"no width", 0, 0, 60, 0},
        {"no duration", 200, 400, 0, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 400, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timeAt(c.x, c.width, c.duration), c.expected);
    }
    EXPECT_EQ(incremented(58, 60), 60);
    EXPECT_EQ(decremented(3), 0);
    EXPECT_EQ(settable(42.5, 60), 42.5);
    EXPECT_EQ(settable(75, 60), 60);
    EXPECT_EQ(settable(-4, 60), 0);
    EXPECT_EQ(settable(std::numeric_limits<double>::quiet_NaN(), 60), 0);
}

TEST(AudioPlayerCard, flatBarsWithoutPeaks) {
    EXPECT_EQ(barLevels(std::nullopt, 3, 60), (std::vector<float>{0, 0, 0}));
    const auto levels = barLevels(std::vector<float>{0.5f, 1.0f}, 2, 0.2);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_FLOAT_EQ(levels[1], 1.0f);
}

TEST(AudioPlayerCard, aClickScrubsThenPlaysFromThere) {
    FakePlayerController player;
    scrub(player, timeAt(200, 400, 60));
    seek(player, timeAt(200, 400, 60));
    EXPECT_EQ(player.poster, 30);
    EXPECT_EQ(player.plays, (std::vector<std::optional<double>>{30.0}));
    EXPECT_EQ(player.currentTime, 30);
    EXPECT_TRUE(player.isPlaying);
}

TEST(AudioPlayerCard, scrubbingBeforeTheFirstPlayMovesThePosterSoPlayStartsThere) {
    FakePlayerController player;
    scrub(player, 42);
    EXPECT_EQ(player.currentTime, 42);
    EXPECT_EQ(player.posterPreparations, 1);
    EXPECT_TRUE(player.seeks.empty());
    togglePlayback(player);
    EXPECT_EQ(player.plays, (std::vector<std::optional<double>>{std::nullopt}));
    EXPECT_EQ(player.currentTime, 42);

    // With a player, a scrub seeks it and leaves playing as it was.
    scrub(player, 10);
    EXPECT_EQ(player.seeks, std::vector<double>{10});
    EXPECT_TRUE(player.isPlaying);
    togglePlayback(player);
    EXPECT_EQ(player.pauses, 1);
    EXPECT_FALSE(player.isPlaying);
}

TEST(AudioPlayerCard, pausingWithoutAPlayerOnlyClearsPlaying) {
    FakePlayerController player;
    player.isPlaying = true;
    togglePlayback(player);
    EXPECT_EQ(player.pauses, 0);
    EXPECT_FALSE(player.isPlaying);
}

} // namespace
} // namespace tovrin
