#include "OrvelCore/Foundation/MediaLength.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tovrin {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(MediaLength, aLengthFromAFileIsHeldToTheLongestARecordingLasts) {
    const struct {
        double seconds;
        double held;
    } cases[] = {{0, 0}, {61.5, 61.5}, {359999, 359999}, {360000, 359999}, {1e300, 359999},
                 {infinity, 359999}, {-1, 0}, {-infinity, 0}, {nan, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(heldMediaLength(c.seconds), c.held);
    }
}

TEST(MediaLength, aSeekLandsWithinTheMediaOrWithinTheLongestWhileItsLengthIsUnknown) {
    const struct {
        double requested;
        std::optional<double> length;
        double lands;
    } cases[] = {
        {4.5, 10.0, 4.5},       {10, 10.0, 10},      {1e300, 10.0, 10},   {infinity, 10.0, 10},
        {-infinity, 10.0, 0},   {-3, 10.0, 0},       {nan, 10.0, 0},      {1e300, std::nullopt, 359999},
        {infinity, std::nullopt, 359999}, {nan, std::nullopt, 0},   {7, std::nullopt, 7},
        // A length that is itself absurd holds no more than the longest.
        {1e300, 1e300, 359999}, {5, nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << " in " << c.length.value_or(-1));
        EXPECT_EQ(seekableTime(c.requested, c.length), c.lands);
    }
}

} // namespace
} // namespace tovrin
