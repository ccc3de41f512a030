#include <gtest/gtest.h>

#include "OrvelCore/Capture/CursorTrack.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Point = CursorTrack::Point;

TEST(CursorTrack, findsTheNearestSampleWithinASecond) {
    const CursorTrack track{{{1.0, 0.1, 0.1}, {2.0, 0.2, 0.2}, {4.0, 0.4, 0.4}, {6.0, 1.5, 0.5}}};
    struct Case {
        const char* name;
        double time;
        std::optional<Point> expected;
    };
    const Case cases[] = {
        {"exactly on a sample", 2.0, Point{0.2, 0.2}},
        {"nearer to the later", 3.4, Point{0.4, 0.4}},
        {"nearer to the earlier", 2.4, Point{0.2, 0.2}},
        {"halfway takes the earlier", 3.0, Point{0.2, 0.2}},
        {"before the first, within a second", 0.1, Point{0.1, 0.1}},
        {"before the first, too far", -0.1, std::nullopt},
        {"after the last usable, a second away", 5.0, Point{0.4, 0.4}},
        {"nearest lies outside the region", 6.2, std::nullopt},
        {"long after the end", 8.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(track.position(c.time), c.expected);
    }
    EXPECT_FALSE(CursorTrack{}.position(1.0));
}

TEST(CursorTrack, roundTripsThroughItsFile) {
    TemporaryFolder folder;
    const CursorTrack track{{{0.0, 0.5, 0.25}, {0.1, 0.75, 1.0}}};
    track.write(folder.path());
    EXPECT_EQ(*readFile(folder / "cursor.json"), R"({"samples":[{"t":0,"x":0.5,"y":0.25},{"t":0.1,"x":0.75,"y":1}]})");
    EXPECT_EQ(CursorTrack::read(folder.path()), track);
}

TEST(CursorTrack, aMissingOrBrokenFileIsNoTrack) {
    TemporaryFolder folder;
    EXPECT_FALSE(CursorTrack::read(folder.path()));
    const char* broken[] = {"not json", R"({"points":[]})", R"({"samples":[{"t":1,"x":0.5}]})",
                            R"({"samples":[{"t":"1","x":0.5,"y":0.5}]})"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        writeFileAtomically(folder / "cursor.json", text);
        EXPECT_FALSE(CursorTrack::read(folder.path()));
    }
}

} // namespace
} // namespace tovrin
