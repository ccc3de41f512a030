#include "OrvelCore/Transcription/AppleSpeechStream.hpp"

#include "Support/FakeLiveSpeechEngine.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

class AppleSpeechStreamTest : public TranscriberFixture {
protected:
    std::shared_ptr<AppleSpeechStream> makeStream(std::string locale = "en-US") {
        return std::make_shared<AppleSpeechStream>(
            std::move(locale), timeline,
            [this](std::vector<RecordingTranscript::Segment> segments) {
                std::lock_guard lock(mutex);
                for (auto& segment : segments)
                    delivered.push_back(std::move(segment));
            },
            speechEngine, queue);
    }
    void begin(AppleSpeechStream& stream) {
        stream.run(outcome.completion());
        waitFor([&] { return speechEngine.started() || outcome.result.has_value(); });
        queue.runPending();
    }

    FakeLiveSpeechEngine speechEngine;
    std::shared_ptr<AudioTimeline> timeline = std::make_shared<AudioTimeline>();
    std::mutex mutex;
    std::vector<RecordingTranscript::Segment> delivered;
    Outcome<void> outcome;
};

TEST_F(AppleSpeechStreamTest, an_unknown_locale_fails_before_any_audio_is_read) {
    timeline->add(std::vector<float>(16000, 0.1f), 0.0);
    auto stream = makeStream("xx-Invented");
    begin(*stream);
    auto result = await(outcome);
    try {
        result.value();
        FAIL();
    } catch (const StreamError& error) {
        EXPECT_EQ(error.errorCase(), StreamError::Case::unsupportedLocale);
        EXPECT_STREQ(error.what(), "unsupportedLocale(\"xx-Invented\")");
    }
    EXPECT_DOUBLE_EQ(timeline->duration(), 1.0);
}

TEST_F(AppleSpeechStreamTest, audio_is_fed_in_ranges_of_a_quarter_second_and_dropped) {
    auto stream = makeStream();
    timeline->add(std::vector<float>(3200, 0.1f), 0.0); // 0.2 s
    begin(*stream);
    EXPECT_TRUE(speechEngine.fedCounts().empty());
    timeline->add(std::vector<float>(1600, 0.1f), 0.2); // 0.3 s
    queue.advanceBy(std::chrono::milliseconds(500));
    waitFor([&] { return speechEngine.fedCounts().size() == 1; });
    EXPECT_EQ(speechEngine.fedCounts(), (std::vector<std::size_t>{4800}));
    EXPECT_EQ(timeline->read(0, 0.3), std::vector<float>(4800, 0.0f)) << "fed audio is dropped";

    timeline->add(std::vector<float>(16000 * 12 - 4800, 0.1f), 0.3); // up to 12.0 s
    queue.advanceBy(std::chrono::milliseconds(500));
    timeline->add(std::vector<float>(16000, 0.1f), 12.0);
    stream->stopAt(12.34);
    speechEngine.resultsAtFinish = {{true, "[Music]", 0.0, 1.0},
                                    {false, "draft", 0.0, 1.0},
                                    {true, "hello", std::nan(""), 2.0},
                                    {true, "late words", 3.0, std::nan("")},
                                    {true, "world", 4.0, 1.0}};
    queue.advanceBy(std::chrono::milliseconds(500));
    EXPECT_TRUE(await(outcome).ok());
    EXPECT_TRUE(speechEngine.finished());
    const auto fed = speechEngine.fedCounts();
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_EQ(fed[1], 16000u * 12 - 4800);
    EXPECT_EQ(fed[2], 5440u) << "12.0 to 12.34 s after the stop";
    std::lock_guard lock(mutex);
    EXPECT_EQ(delivered, (std::vector<RecordingTranscript::Segment>{{3.0, 3.0, "late words", std::nullopt},
                                                                    {4.0, 5.0, "world", std::nullopt}}))
        << "annotations, drafts and results off the clock are not delivered";
}

TEST_F(AppleSpeechStreamTest, a_stop_at_the_fed_position_feeds_nothing_more) {
    auto stream = makeStream();
    begin(*stream);
    stream->stopAt(0.0);
    queue.advanceBy(std::chrono::milliseconds(500));
    EXPECT_TRUE(await(outcome).ok());
    EXPECT_TRUE(speechEngine.fedCounts().empty());
    EXPECT_TRUE(speechEngine.finished());
}

TEST_F(AppleSpeechStreamTest, cancelling_ends_the_run_normally) {
    auto stream = makeStream();
    begin(*stream);
    stream->cancel();
    queue.advanceBy(std::chrono::milliseconds(500));
    EXPECT_TRUE(await(outcome).ok());
    waitFor([&] { return speechEngine.cancelled(); });
    EXPECT_FALSE(speechEngine.finished());
}

} // namespace
} // namespace tovrin
