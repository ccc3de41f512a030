#include "OrvelCore/Processing/LiveWorkStarter.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Transcription/LiveCallFrames.hpp"
#include "Support/FakeAudioResampler.hpp"
#include "Support/FakeLiveSpeechEngine.hpp"
#include "Support/FakeProcessingTranscriber.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

class LiveWorkStarterTest : public testing::Test {
protected:
    LiveWorkStarter::Start start() {
        return LiveWorkStarter::make({
            .transcription = {queue, speech, std::make_shared<FakeAudioResamplerFactory>()},
            .meeting = {queue, queue},
            .writer = [this](const RecordingInfo&, const RecordingSettings&,
                             const TeamSettings&) -> LiveMeeting::Writer {
                ++writers;
                return [](std::optional<std::string>, RecordingTranscript, double,
                          Completion<std::optional<std::string>> done) {
                    done(Result<std::optional<std::string>>::success(std::nullopt));
                };
            },
            .settings = store,
        });
    }

    // The engine outlives the queue: tasks still held by the queue keep the live stream, whose
    // worker may still be talking to the engine, until the queue goes.
    FakeLiveSpeechEngine speech;
    ManualMainQueue queue;
    TemporaryFolder folder;
    SettingsStore store{folder / "settings.json", [](const std::string&) {}};
    RecordingInfo record = [] {
        RecordingInfo info;
        info.id = "a";
        return info;
    }();
    int writers = 0;
};

TEST_F(LiveWorkStarterTest, startsThePlatformEngineWithAMeetingAndItsFrameReader) {
    RecordingProcessor::LivePlan plan;
    plan.engine = RecordingProcessor::LivePlan::Engine::apple;
    plan.language = "en-US";
    plan.readCallFrames = true;
    plan.liveNotes = true;
    plan.schedule = LiveNotesSchedule(300, 180, 20);
    const auto work = start()(record, plan, {});
    ASSERT_TRUE(work);
    EXPECT_FALSE(work->transcript->usesWhisper());
    ASSERT_TRUE(work->meeting);
    EXPECT_TRUE(work->meeting->frames());
    EXPECT_TRUE(work->handle);
    EXPECT_EQ(writers, 1);
    const auto meeting = std::static_pointer_cast<LiveMeeting>(work->handle);
    EXPECT_EQ(meeting->schedule(), LiveNotesSchedule(300, 180, 20));
    work->transcript->cancel();
    work->meeting->stop();
    // The stream sets the engine up on its own queue; let it hand back before the test ends.
    queue.runUntil([&] { return speech.cancelled() || speech.finished(); });
}

TEST_F(LiveWorkStarterTest, startsNothingWithoutAnEngineToRunAndNoNotesWithoutThem) {
    RecordingProcessor::LivePlan plan;
    plan.transcriber = std::make_shared<FakeProcessingTranscriber>(queue, "base"); // not the Whisper engine
    EXPECT_FALSE(start()(record, plan, {}));
    plan.engine = RecordingProcessor::LivePlan::Engine::apple;
    EXPECT_FALSE(start()(record, plan, {})); // no language
    plan.language = "en-US";
    const auto work = start()(record, plan, {});
    ASSERT_TRUE(work);
    EXPECT_EQ(writers, 0);
    EXPECT_FALSE(work->meeting->frames());
    EXPECT_FALSE(std::static_pointer_cast<LiveMeeting>(work->handle)->schedule());
    work->transcript->cancel();
    work->meeting->stop();
    // The stream sets the engine up on its own queue; let it hand back before the test ends.
    queue.runUntil([&] { return speech.cancelled() || speech.finished(); });
}

} // namespace
} // namespace tovrin

#include "Support/FakeTextRecognizer.hpp"

namespace tovrin {
namespace {

TEST(LiveWorkStarterTiles, aCallsTileReaderKeepsItsNamesBetweenRecognitions) {
    FakeTextRecognizer recognizer;
    const auto read = LiveWorkStarter::tileReader(recognizer);
    MediaReader::Picture picture{4, 4, std::vector<std::uint8_t>(64, 200)};
    for (const double time : {0.0, 1.0, 4.9, 5.0, 6.0})
        read(picture, time);
    EXPECT_EQ(recognizer.calls, 2) << "names are recognised afresh only every 5 s";
    LiveWorkStarter::tileReader(recognizer)(picture, 6.0);
    EXPECT_EQ(recognizer.calls, 3) << "each call starts with a state of its own";
}

} // namespace
} // namespace tovrin
