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

// A reader that is never asked.
class UnreadMedia final : public MediaReader {
public:
    Info probe(const std::filesystem::path&) override { throw MediaReaderError(MediaReaderError::Case::cannotOpen, "unread"); }
    Decoded decodeAll(const std::filesystem::path&, std::stop_token) override { return {}; }
    std::size_t audioTrackCount(const std::filesystem::path&) override { return 0; }
    void readAudio(const std::filesystem::path&, std::size_t, int, const AudioBuffer&) override {}
    void readPictures(const std::filesystem::path&, std::span<const double>, double, const PictureHandler&) override {}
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

// The command names a call's speakers as the pipeline does: the people of the calendar meeting
// during which it was made are asked for, with the recording's start and length, and reach the
// speaker pass.
TEST(SpeakersCommandInput, aCallsAttendeesComeFromTheCalendarAndReachTheSpeakerPass) {
    struct Case {
        const char* name;
        RecordingInfo::Kind kind;
        std::optional<std::string> meeting;
        std::optional<std::string> sourceBundleID;
        bool asked;
    };
    const Case cases[] = {
        {"a recorded meeting", RecordingInfo::Kind::audio, "Zoom", std::nullopt, true},
        {"a screen recording of a call application", RecordingInfo::Kind::screen, std::nullopt, "us.zoom.xos", true},
        {"an audio recording of no meeting", RecordingInfo::Kind::audio, std::nullopt, "us.zoom.xos", false},
        {"a screen recording of anything else", RecordingInfo::Kind::screen, std::nullopt, "org.gnome.gedit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInfo record;
        record.kind = c.kind;
        record.meeting = c.meeting;
        record.sourceBundleID = c.sourceBundleID;
        record.createdAt = Date{} + std::chrono::seconds(1'767'225'600);
        record.duration = 1800;
        record.hasMicrophone = true;
        std::vector<std::pair<Date, double>> asked;
        UnreadMedia none;
        FakeDiarizationEngineFactory diarization;
        FakeSpeechEngine speech;
        FakeTextRecognizer recognizer;
        const SpeakersCommand::Tools tools{.media = none,
                                           .diarization = diarization,
                                           .speech = speech,
                                           .text = recognizer,
                                           .attendees = [&asked](Date start, double duration) {
                                               asked.emplace_back(start, duration);
                                               return std::vector<std::string>{"Ana Ruiz", "Ben Ode"};
                                           }};
        TeamSettings team;
        team.memberName = "Me Myself";
        const auto input = SpeakersCommand::speakerInput(record, "/r/call.mp4", RecordingTranscript{}, team, tools);
        if (c.asked) {
            EXPECT_EQ(asked, (std::vector<std::pair<Date, double>>{{record.createdAt, 1800}}));
            EXPECT_EQ(input.attendees, (std::vector<std::string>{"Ana Ruiz", "Ben Ode"}));
        } else {
            EXPECT_TRUE(asked.empty());
            EXPECT_TRUE(input.attendees.empty());
        }
        EXPECT_EQ(input.media, "/r/call.mp4");
        EXPECT_TRUE(input.hasMicrophone);
    }
}

} // namespace
} // namespace tovrin
