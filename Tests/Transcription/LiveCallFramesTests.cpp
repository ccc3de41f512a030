#include "OrvelCore/Transcription/LiveCallFrames.hpp"

#include <gtest/gtest.h>

#include <future>

#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// Waits until every reading posted so far has run: the queue runs in order.
void settle() {
    std::promise<void> done;
    LiveCallFrames::queue().post([&] { done.set_value(); });
    done.get_future().wait();
}

// A 2 × 1 frame: one blue-green-red-unused pixel after another, with padding after the row.
struct SmallFrame {
    std::uint8_t bytes[12] = {10, 20, 30, 0, 40, 50, 60, 0, 99, 99, 99, 99};
    VideoFrame frame{bytes, 2, 1, 12};
};

// A tile reader that names each picture by the time it was read at, and can be held inside a
// reading until the test lets it go.
struct HeldReader {
    std::vector<double> times;
    std::optional<std::shared_future<void>> gate;

    LiveCallFrames::TileReader reader() {
        return [this](const MediaReader::Picture&, double time) {
            times.push_back(time);
            if (gate) gate->wait();
            return std::vector<TileLabel>{{"Ana", false}};
        };
    }
};

std::vector<double> timesOf(const std::vector<FrameReading>& readings) {
    std::vector<double> times;
    for (const auto& reading : readings)
        times.push_back(reading.time);
    return times;
}

TEST(LiveCallFrames, takesAtMostOneFrameASecondAndNoneWhileOneIsRead) {
    HeldReader held;
    const auto frames = std::make_shared<LiveCallFrames>(held.reader());
    SmallFrame small;

    frames->offer(small.frame, 0.0);
    settle();
    frames->offer(small.frame, 0.4); // under a second after the last taken
    frames->offer(small.frame, 1.0);
    settle();
    EXPECT_EQ(timesOf(frames->readings()), (std::vector<double>{0.0, 1.0}));

    // A frame while the last one is still read is dropped; the time taken does not move.
    std::promise<void> release;
    held.gate = release.get_future().share();
    frames->offer(small.frame, 2.0);
    frames->offer(small.frame, 3.5);
    EXPECT_TRUE(frames->isBusy());
    release.set_value();
    settle();
    frames->offer(small.frame, 3.7);
    settle();
    EXPECT_EQ(timesOf(frames->readings()), (std::vector<double>{0.0, 1.0, 2.0, 3.7}));
    ASSERT_EQ(frames->readings().back().labels.size(), 1u);
    EXPECT_EQ(frames->readings().back().labels[0].name, "Ana");

    // An empty frame is no picture: dropped, and the next one a moment later is taken.
    frames->offer(VideoFrame{}, 5.0);
    frames->offer(small.frame, 5.1);
    settle();
    EXPECT_EQ(timesOf(frames->readings()).back(), 5.1);
}

TEST(LiveCallFrames, aStoppedReaderKeepsWhatItHadEvenWhenAReadingFinishesLater) {
    HeldReader held;
    std::promise<void> release;
    held.gate = release.get_future().share();
    const auto frames = std::make_shared<LiveCallFrames>(held.reader());
    SmallFrame small;
    frames->offer(small.frame, 0.0);
    frames->stop();
    release.set_value();
    settle();
    EXPECT_TRUE(frames->readings().empty());
    EXPECT_FALSE(frames->isBusy()) << "the reading finished all the same";
    frames->offer(small.frame, 2.0);
    settle();
    EXPECT_EQ(held.times, std::vector<double>{0.0}) << "no frame is taken after the stop";

    // Without a tile reader nothing is taken at all.
    const auto blind = std::make_shared<LiveCallFrames>();
    blind->offer(small.frame, 0.0);
    settle();
    EXPECT_TRUE(blind->readings().empty());
}

TEST(LiveCallFrames, aReadingLetGoBeforeItRunsIsDropped) {
    HeldReader held;
    std::promise<void> blocker;
    std::promise<void> blocking;
    LiveCallFrames::queue().post([&] {
        blocking.set_value();
        blocker.get_future().wait();
    });
    blocking.get_future().wait();
    {
        const auto frames = std::make_shared<LiveCallFrames>(held.reader());
        SmallFrame small;
        frames->offer(small.frame, 0.0);
    }
    blocker.set_value();
    settle();
    EXPECT_TRUE(held.times.empty());
}

TEST(LiveCallFrames, aCapturedFrameBecomesAnOpaqueRGBAPicture) {
    SmallFrame small;
    const auto picture = LiveCallFrames::picture(small.frame);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 1);
    EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
}

} // namespace
} // namespace tovrin
