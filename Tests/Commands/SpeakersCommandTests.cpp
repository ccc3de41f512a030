#include "OrvelCore/Commands/SpeakersCommand.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "Support/FakeDiarizationEngine.hpp"
#include "Support/FakeSpeechEngine.hpp"
#include "Support/FakeTextRecognizer.hpp"
#include "Support/RetiringQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// A reader whose first look at the file waits until the test lets it go, then finds nothing
// readable: enough to keep a command's worker busy while its owner goes.
class HeldMediaReader final : public MediaReader {
public:
    Info probe(const std::filesystem::path&) override {
        started.set_value();
        letGo.get_future().wait();
        throw MediaReaderError(MediaReaderError::Case::cannotOpen, "gone");
    }
    Decoded decodeAll(const std::filesystem::path&, std::stop_token) override { return {}; }
    std::size_t audioTrackCount(const std::filesystem::path&) override { return 0; }
    void readAudio(const std::filesystem::path&, std::size_t, int, const AudioBuffer&) override {}
    void readPictures(const std::filesystem::path&, std::span<const double>, double, const PictureHandler&) override {}

    std::promise<void> started;
    std::promise<void> letGo;
};

TEST(SpeakersCommandLifetime, aTilesReportThatEndsAfterItsOwnerWentPostsNothing) {
    TemporaryFolder folder;
    RecordingInfo record;
    record.id = "call";
    record.videoFile = "call.mp4";
    std::filesystem::create_directories(folder / "call");
    std::ofstream(folder / "call/call.mp4") << "video bytes";
    RecordingLibrary{folder.path()}.save(record);

    ManualMainQueue queue;
    RetiringQueue mainQueue(queue);
    HeldMediaReader media;
    FakeDiarizationEngineFactory diarization;
    FakeSpeechEngine speech;
    FakeTextRecognizer recognizer;
    auto started = media.started.get_future();
    auto owner = std::make_unique<ReplyGate>();
    WorkerRelease worker;
    TilesCommand::run(mainQueue, owner->pass(), {media, diarization, speech, recognizer}, (folder / "call").string(),
                      [token = worker.token()](Result<std::string>) {});
    ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    owner.reset();
    mainQueue.retire();
    media.letGo.set_value();
    ASSERT_TRUE(worker.waitForRelease());
    EXPECT_EQ(mainQueue.postsAfterRetiring(), 0);
}

} // namespace
} // namespace tovrin
