#include "OrvelCore/Recordings/VideoTimeline.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Moment = VideoTimeline::Moment;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(VideoTimelineTest, mapsTimesToPositionsHeldToTheBar) {
    const VideoTimeline timeline(120, {}, {}, 0, std::nullopt, true, {});
    const struct {
        double time;
        double width;
        double position;
    } cases[] = {
        {0, 400, 0},   {-5, 400, 0},  {nan, 400, 0},       {60, 400, 200}, {120, 400, 400},
        {500, 400, 400}, {infinity, 400, 400}, {60, 0, 0}, {500, 0, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(timeline.position(c.time, c.width), c.position) << c.time << " on " << c.width;
}

TEST(VideoTimelineTest, aTapSeeksToTheTimeUnderIt) {
    std::vector<double> seeks;
    const VideoTimeline timeline(120, {}, {}, 0, std::nullopt, true, [&](double at) { seeks.push_back(at); });
    const struct {
        double x;
        double width;
        double seek;
    } cases[] = {
        {0, 400, 0}, {-20, 400, 0}, {200, 400, 60}, {400, 400, 120}, {450, 400, 120},
        {5, 0, 120}, {0, 0, 0},     {-5, 0, 0},
    };
    for (const auto& c : cases) {
        seeks.clear();
        timeline.tap(c.x, c.width);
        EXPECT_EQ(seeks, std::vector<double>{c.seek}) << c.x << " on " << c.width;
    }

    seeks.clear();
    const VideoTimeline marksOnly(120, {}, {}, 0, std::nullopt, false, [&](double at) { seeks.push_back(at); });
    marksOnly.tap(200, 400);
    EXPECT_TRUE(seeks.empty()) << "without a playhead the bar is not clickable";
}

TEST(VideoTimelineTest, thePlayedPartIsAtLeastTheTracksHeightAndStopsAtTheEnd) {
    const struct {
        double time;
        double played;
        double playhead;
    } cases[] = {{0, 3, 0}, {0.5, 3, 200.0 / 120}, {60, 200, 200}, {120, 400, 400}, {200, 400, 400}};
    for (const auto& c : cases) {
        const VideoTimeline timeline(120, {}, {}, c.time, std::nullopt, true, {});
        EXPECT_DOUBLE_EQ(timeline.playedWidth(400), c.played);
        EXPECT_DOUBLE_EQ(timeline.playheadCentre(400), c.playhead);
    }
}

TEST(VideoTimelineTest, markersShowDoneFocusAndHoverAndPlayFromTheirTime) {
    std::vector<double> seeks;
    VideoTimeline timeline(3600, {{30, "Send the deck"}, {30, "Book the room"}, {3725, "Call Ana"}, {900, "Ship it"}},
                           {"Book the room"}, 0, 30.0, true, [&](double at) { seeks.push_back(at); });
    timeline.enterMarker(3);
    const auto markers = timeline.markers(360);
    ASSERT_EQ(markers.size(), 4u);
    const struct {
        const char* name;
        double centre;
        double width;
        double height;
        bool done;
        bool above;
    } expected[] = {
        {"focused and open", 3, 3, 18, false, true},
        {"focused at the same time, done: grey even so", 3, 3, 18, true, true},
        {"past the end sits at the trailing edge", 360, 2, 10, false, false},
        {"under the pointer", 90, 2, 14, false, false},
    };
    for (std::size_t index = 0; index < markers.size(); ++index) {
        SCOPED_TRACE(expected[index].name);
        EXPECT_DOUBLE_EQ(markers[index].centre, expected[index].centre);
        EXPECT_EQ(markers[index].width, expected[index].width);
        EXPECT_EQ(markers[index].height, expected[index].height);
        EXPECT_EQ(markers[index].done, expected[index].done);
        EXPECT_EQ(markers[index].above, expected[index].above);
    }
    EXPECT_EQ(markers[2].help, "1:02:05 Call Ana");
    EXPECT_EQ(markers[0].accessibilityLabel, "0:30, Send the deck");

    timeline.activateMarker(3);
    EXPECT_EQ(seeks, std::vector<double>{900});
}

TEST(VideoTimelineTest, leavingAMarkerKeepsTheNewerOneUnderThePointer) {
    VideoTimeline timeline(60, {{10, "a"}, {20, "b"}}, {}, 0, std::nullopt, true, {});
    timeline.enterMarker(0);
    timeline.enterMarker(1);
    timeline.leaveMarker(0);
    EXPECT_EQ(timeline.hovered(), 1u);
    timeline.leaveMarker(1);
    EXPECT_FALSE(timeline.hovered());
}

} // namespace
} // namespace tovrin
