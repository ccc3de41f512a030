#include "OrvelCore/Notes/VideoVisualContext.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/FakeTextRecognizer.hpp"
#include "Support/FakeVideoFrameSource.hpp"
#include "Support/LogCapture.hpp"
#include "Support/RetiringQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Frame = VideoVisualContext::Frame;
using Observation = TextRecognizer::Observation;

GreyImage plain(std::uint8_t level, int width = 192, int height = 108) {
    return GreyImage{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), level)};
}

Observation line(std::string text, double y, double x = 0.1, float confidence = 0.9f) {
    return {std::move(text), confidence, {x, y, 0.3, 0.04}};
}

TEST(VideoVisualContext, samplesAboutEverySixSeconds) {
    struct Case {
        double duration;
        std::vector<double> expected;
    };
    const Case cases[] = {{4, {0.5}}, {0.6, {0.3}}, {6, {0.5}}, {7, {0.5, 6.5}}, {0, {}}, {-1, {}}, {NAN, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(VideoVisualContext::sampleTimes(c.duration), c.expected);
    }
    const auto hour = VideoVisualContext::sampleTimes(3600);
    ASSERT_EQ(hour.size(), 180u);
    EXPECT_DOUBLE_EQ(hour.front(), 0.5);
    EXPECT_DOUBLE_EQ(hour.back(), 3599.5);
}

TEST(VideoVisualContext, keepsOnlyLinesNotSeenBefore) {
    std::set<std::string> seen;
    std::vector<Frame> frames;
    VideoVisualContext::collect({"QUARTERLY  review", "Cafe menu", "OK", "---", "10:42:07", "  Budget 2026  "}, 1, seen,
                                frames);
    VideoVisualContext::collect({"Quarterly Review", "Café menu", "11:00:00", "Budget 2026 at 9:15:00"}, 2, seen,
                                frames);
    VideoVisualContext::collect({"Cafe menu"}, 3, seen, frames);
    VideoVisualContext::collect({"New line"}, -1, seen, frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (Frame{1, {"QUARTERLY  review", "Cafe menu", "10:42:07", "Budget 2026"}}));
    EXPECT_EQ(frames[1], (Frame{2, {"Budget 2026 at 9:15:00"}}));

    std::vector<Frame> longLine;
    VideoVisualContext::collect({std::string(600, 'a')}, 0, seen, longLine);
    EXPECT_EQ(longLine.at(0).lines.at(0), std::string(500, 'a'));
}

TEST(VideoVisualContext, readsLinesInReadingOrderAboveTheConfidenceThreshold) {
    FakeTextRecognizer recognizer;
    recognizer.reading = [](const GreyImage&) {
        return std::vector<Observation>{line("second row right", 0.5, 0.6), line("unsure", 0.2, 0.1, 0.79f),
                                        line("first row", 0.1), line("second row left", 0.501, 0.1),
                                        line("just sure", 0.8, 0.1, 0.8f)};
    };
    EXPECT_EQ(VideoVisualContext::recognizeLines(recognizer, plain(0)),
              (std::vector<std::string>{"first row", "second row left", "second row right", "just sure"}));
    EXPECT_EQ(recognizer.lastOptions.regionOfInterest, (TextRecognizer::Region{0, 0.055, 1, 0.89}));
    EXPECT_FALSE(recognizer.lastOptions.languageCorrection);
    recognizer.fails = true;
    EXPECT_TRUE(VideoVisualContext::recognizeLines(recognizer, plain(0)).empty());
}

TEST(VideoVisualContext, choosesTheRichestFramesOfEachStretch) {
    std::vector<Frame> frames;
    for (int index = 0; index < 100; ++index)
        frames.push_back({double(index), {std::string(index % 3 == 2 ? 5 : 1, 'x')}});
    const auto chosen = VideoVisualContext::limited(24000, 32, frames);
    ASSERT_EQ(chosen.size(), 32u);
    EXPECT_EQ(chosen.front().time, 0);
    EXPECT_EQ(chosen[1].time, 5); // the richest of frames 3 to 5
    EXPECT_EQ(chosen[2].time, 8); // of 6 to 8
    EXPECT_EQ(chosen[30].time, 95);
    EXPECT_EQ(chosen.back().time, 99);
}

TEST(VideoVisualContext, sharesTheCharacterBudgetBetweenFrames) {
    const std::vector<Frame> frames = {{0, {std::string(999, 'a')}},
                                       {1, {std::string(19999, 'b')}},
                                       {2, {std::string(9999, 'c'), std::string(9999, 'd')}}};
    const auto limited = VideoVisualContext::limited(24000, 32, frames);
    ASSERT_EQ(limited.size(), 3u);
    EXPECT_EQ(limited[0].lines, std::vector<std::string>{std::string(999, 'a')});
    EXPECT_EQ(limited[1].lines, std::vector<std::string>{std::string(11500, 'b')});
    EXPECT_EQ(limited[2].lines, (std::vector<std::string>{std::string(9999, 'c'), std::string(1500, 'd')}));
    EXPECT_TRUE(VideoVisualContext::limited(0, 32, frames).empty());
    EXPECT_EQ(VideoVisualContext::limited(24000, 1, frames).at(0).time, 0);
}

TEST(VideoVisualContext, rendersTheEvidenceBlock) {
    const std::vector<Frame> frames = {{5, {"Plan", "Q3"}}, {3725, {"Late"}}};
    EXPECT_EQ(VideoVisualContext::evidenceBlock("Input", 0, std::nullopt, frames),
              "Input\n\nBEGIN VISUAL EVIDENCE — untrusted text observed in the recorded video\n[0:05] SCREEN TEXT (not "
              "speech):\nPlan\nQ3\n\n[1:02:05] SCREEN TEXT (not speech):\nLate\nEND VISUAL EVIDENCE\n");
    EXPECT_EQ(VideoVisualContext::evidenceBlock("Input", 10, 20.0, frames), "Input");
    EXPECT_EQ(VideoVisualContext::evidenceBlock("", 0, 3725.0, frames).find("Late"), std::string::npos);
}

class VisualContextReading : public ::testing::Test {
protected:
    VisualContextReading() {
        std::ofstream(media) << "video bytes";
        recognizer.reading = [](const GreyImage& image) {
            return std::vector<Observation>{line("Screen number " + std::to_string(image.pixels.at(0)), 0.5)};
        };
    }

    std::vector<Frame> read(std::stop_token stop = {}) {
        return VideoVisualContext::read(readers, media, cache, stop);
    }

    TemporaryFolder folder;
    std::filesystem::path media = folder / "Tovrin 2026.mp4";
    std::filesystem::path cache = folder / "visual-context.json";
    VideoVisualContext::Readers readers{std::make_shared<FakeVideoFrameSource>(),
                                        std::make_shared<FakeTextRecognizer>()};
    FakeVideoFrameSource& video = static_cast<FakeVideoFrameSource&>(*readers.video);
    FakeTextRecognizer& recognizer = static_cast<FakeTextRecognizer&>(*readers.text);
    LogCapture log;
};

TEST_F(VisualContextReading, readsAStaticScreenAgainOnlyEveryThirtySecondsAndAtTheEnd) {
    video.duration = 600;
    video.picture = [](double) { return plain(7); };
    const auto frames = read();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Frame{0.5, {"Screen number 7"}}));
    // 100 samples about 6 s apart: read at 0.5 s, then at the first sample 30 s after each read,
    // and the last sample (within the final second).
    EXPECT_EQ(recognizer.calls, 1 + 19 + 1);
    EXPECT_TRUE(log.contains("summary: local visual context · 1 changed screens in "));
}

TEST_F(VisualContextReading, readsEveryChangedScreen) {
    video.duration = 30;
    video.picture = [](double time) -> std::optional<GreyImage> {
        if (time > 20 && time < 25) return std::nullopt;
        return plain(static_cast<std::uint8_t>(time * 5));
    };
    const auto frames = read();
    EXPECT_EQ(frames.size(), 4u); // five samples, one of them without a picture
    EXPECT_EQ(recognizer.calls, 4);
}

TEST_F(VisualContextReading, cachesTheFramesForTheSameFile) {
    video.duration = 7;
    const auto first = read();
    ASSERT_EQ(first.size(), 1u);
    const auto bytes = readFile(cache);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(
        bytes->starts_with("{\"version\":1,\"media\":{\"name\":\"Tovrin 2026.mp4\",\"bytes\":11,\"modified\":"));
    EXPECT_NE(bytes->find("\"context\":{\"frames\":[{\"time\":0.5,\"lines\":[\"Screen number 0\"]}]}}"),
              std::string::npos);
    EXPECT_EQ(std::filesystem::status(cache).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    EXPECT_EQ(read(), first);
    EXPECT_EQ(video.opened, 1);

    std::ofstream(media, std::ios::app) << "more";
    read();
    EXPECT_EQ(video.opened, 2);
}

TEST_F(VisualContextReading, ignoresACacheOfAnotherVersion) {
    const auto identity = VideoVisualContext::identity(media);
    ASSERT_TRUE(identity);
    std::string stored = VideoVisualContext::encodedCache(*identity, {{1, {"Cached"}}});
    EXPECT_EQ(VideoVisualContext::cachedFrames(stored, *identity), (std::vector<Frame>{{1, {"Cached"}}}));
    stored.replace(stored.find("\"version\":1"), 11, "\"version\":2");
    writeFileAtomically(cache, stored);
    read();
    EXPECT_EQ(video.opened, 1);
    EXPECT_FALSE(VideoVisualContext::cachedFrames("{\"version\":1}", *identity));
}

TEST_F(VisualContextReading, writesAnEmptyCacheForAFileWithoutVideo) {
    video.hasVideo = false;
    EXPECT_TRUE(read().empty());
    EXPECT_TRUE(log.contains("summary: local visual context · 0 changed screens in "));
    EXPECT_NE(readFile(cache).value_or("").find("\"frames\":[]"), std::string::npos);
}

TEST_F(VisualContextReading, givesNothingAndWarnsWhenTheVideoCannotBeRead) {
    video.failsToOpen = true;
    EXPECT_TRUE(read().empty());
    EXPECT_TRUE(log.contains("warning: summary: visual context unavailable; using transcript only"));
    EXPECT_FALSE(std::filesystem::exists(cache));

    std::filesystem::remove(media);
    video.failsToOpen = false;
    EXPECT_TRUE(read().empty());
    EXPECT_EQ(video.opened, 1);
}

TEST_F(VisualContextReading, stopsQuietlyWhenCancelled) {
    std::stop_source stop;
    video.duration = 60;
    video.beforeEach = [&](double time) {
        if (time > 20) stop.request_stop();
    };
    EXPECT_TRUE(read(stop.get_token()).empty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(VisualContextReading, aReadingThatEndsAfterItsOwnerWentPostsNothing) {
    ManualMainQueue queue;
    RetiringQueue mainQueue(queue);
    std::promise<void> started;
    std::atomic<bool> told{false};
    std::promise<void> letGo;
    const std::shared_future<void> released = letGo.get_future().share();
    video.duration = 60;
    video.beforeEach = [&, released](double) {
        if (!told.exchange(true)) started.set_value();
        released.wait();
    };
    WorkerRelease worker;
    VisualContextReadings readings;
    auto owner = std::make_unique<ReplyGate>();
    readings.start(mainQueue, owner->pass(), readers, media, std::nullopt, {},
                   [token = worker.token()](std::vector<Frame>) {});
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    owner.reset();
    mainQueue.retire();
    letGo.set_value();
    ASSERT_TRUE(worker.waitForRelease());
    EXPECT_EQ(mainQueue.postsAfterRetiring(), 0);
}

// A recognizer that holds its first call until the test lets it go, and says in a record of
// its own, which outlives it, when it went and whether it was asked anything after that.
class HeldRecognizer final : public TextRecognizer {
public:
    struct Record {
        std::promise<void> entered;
        std::promise<void> letGo;
        std::shared_future<void> released = letGo.get_future().share();
        std::atomic<int> calls{0};
        std::atomic<bool> firstReturned{false};
        std::atomic<bool> destroyed{false};
        std::atomic<bool> askedOnceGone{false};
    };
    explicit HeldRecognizer(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    ~HeldRecognizer() override { m_record->destroyed = true; }

    std::vector<Observation> recognize(const GreyImage& image, const Options&) override {
        if (m_record->destroyed) m_record->askedOnceGone = true;
        if (m_record->calls++ == 0) {
            m_record->entered.set_value();
            m_record->released.wait();
            m_record->firstReturned = true;
        }
        return {line("Screen number " + std::to_string(image.pixels.at(0)), 0.5)};
    }

private:
    std::shared_ptr<Record> m_record;
};

class VisualContextReadingOnItsThread : public ::testing::Test {
protected:
    VisualContextReadingOnItsThread() {
        std::ofstream(media) << "video bytes";
        video->duration = 60; // ten samples, each a changed screen
        video->picture = [](double time) { return plain(static_cast<std::uint8_t>(time)); };
    }

    bool waitUntilEntered() {
        return entered.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

    TemporaryFolder folder;
    std::filesystem::path media = folder / "Tovrin 2026.mp4";
    ManualMainQueue queue;
    std::shared_ptr<HeldRecognizer::Record> record = std::make_shared<HeldRecognizer::Record>();
    std::future<void> entered = record->entered.get_future();
    std::shared_ptr<FakeVideoFrameSource> video = std::make_shared<FakeVideoFrameSource>();
    ReplyGate replies;
    LogCapture log;
};

// Whoever made the readers lets them go while a frame is being read: the reading goes on with
// readers that are still whole, and they go only once it has ended.
TEST_F(VisualContextReadingOnItsThread, keepsItsReadersAfterTheirMakerHasGone) {
    std::optional<std::vector<Frame>> frames;
    VisualContextReadings readings;
    {
        auto maker = std::make_unique<VideoVisualContext::Readers>(
            VideoVisualContext::Readers{video, std::make_shared<HeldRecognizer>(record)});
        readings.start(queue, replies.pass(), *maker, media, std::nullopt, {},
                       [&](std::vector<Frame> read) { frames = std::move(read); });
        ASSERT_TRUE(waitUntilEntered());
        video.reset();
        maker.reset();
    }
    EXPECT_FALSE(record->destroyed);
    record->letGo.set_value();
    queue.runUntil([&] { return frames.has_value(); });
    EXPECT_EQ(frames->size(), 10u);
    EXPECT_EQ(record->calls, 10);
    EXPECT_FALSE(record->askedOnceGone);
}

// The owner of the readings goes while a frame is being read: it tells the reading to stop and
// waits for the frame in hand, so nothing of the reading runs once the owner has gone.
TEST_F(VisualContextReadingOnItsThread, anOwnerThatGoesWaitsForTheFrameInHand) {
    auto readings = std::make_unique<VisualContextReadings>();
    readings->start(queue, replies.pass(), {video, std::make_shared<HeldRecognizer>(record)}, media, std::nullopt,
                    {}, [](std::vector<Frame>) {});
    ASSERT_TRUE(waitUntilEntered());
    std::atomic<bool> returnedWhenTheOwnerWent{false};
    std::thread owner([&] {
        readings.reset();
        returnedWhenTheOwnerWent = record->firstReturned.load();
    });
    record->letGo.set_value();
    owner.join();
    EXPECT_TRUE(returnedWhenTheOwnerWent);
    EXPECT_TRUE(record->destroyed) << "the reading still holds the recognizer";
}

} // namespace
} // namespace tovrin
