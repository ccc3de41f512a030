#include "OrvelCore/Commands/RecordCommand.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

// The transcribe command over the fake speech engine, the local model hub and a media reader
// whose files the test describes.
class TranscribeCommandTest : public TranscriberFixture {
protected:
    FakeMediaReader reader;
    std::ostringstream out;

    RecordingLibrary library() const { return {Paths::Layout::current(environment()).new_.recordings}; }

    // A recording whose media file holds `seconds` of sound.
    std::string makeRecording(double seconds) {
        auto info = library().create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio);
        info.title = "Stand-up";
        library().save(info);
        reader.files[library().file(info.id, info.videoFile)] = {
            .info = MediaReader::Info{.duration = seconds, .audioChannels = {1}},
            .audio = {{.buffers = {{.samples = speech(seconds, 0, seconds), .time = 0.0}}}}};
        return info.id;
    }

    int run(const std::string& id, const std::string& model) {
        try {
            RecordCommand::transcribe(
                id, model,
                {.mainQueue = queue,
                 .clock = queue,
                 .engine = engine,
                 .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}),
                 .reader = reader,
                 .environment = environment()},
                out);
        } catch (const SilentExit& exit) {
            return exit.code;
        }
        return 0;
    }
};

TEST_F(TranscribeCommandTest, printsTheTimingsAndTheTranscript) {
    const auto id = makeRecording(2);
    EXPECT_EQ(run(id, "whisper-base.en"), 0);
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("whisper-base.en · audio 2.0 s · load ")) << text;
    EXPECT_NE(text.find("× real time) · language "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n# Stand-up\n"), std::string::npos) << text;
    EXPECT_NE(text.find("hello"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(library().file(id, "transcript.md"))) << "nothing is written";
}

TEST_F(TranscribeCommandTest, anUnknownModelStopsBeforeTheRecordingIsRead) {
    EXPECT_EQ(run("whatever", "no-such-model"), 1);
    EXPECT_TRUE(log.contains("unknown model no-such-model; see tovrin models list"));
    EXPECT_EQ(engine.loadCount(), 0);
}

TEST_F(TranscribeCommandTest, aMissingOrStrangeRecordingIsNamed) {
    for (const char* id : {"2020-01-01 00.00.00", "../outside", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(run(id, "whisper-base.en"), 1);
        EXPECT_TRUE(log.contains("no recording " + std::string(id) + " in " + library().root.string()));
    }
}

TEST_F(TranscribeCommandTest, aModelThatCannotBeFetchedSaysSo) {
    const auto id = makeRecording(1);
    hub.cutNextTransferAfter(3);
    EXPECT_EQ(run(id, "whisper-base.en"), 1);
    EXPECT_TRUE(log.contains("transcription failed: whisper-base.en is not on this computer and could not be "
                             "downloaded ("));
    EXPECT_TRUE(log.contains("fetch it with `tovrin models download whisper-base.en`"));
}

TEST_F(TranscribeCommandTest, anUnreadableMediaFileFails) {
    const auto id = makeRecording(1);
    reader.files.begin()->second.unreadable = true;
    EXPECT_EQ(run(id, "whisper-base.en"), 1);
    EXPECT_TRUE(log.contains("transcription failed: cannot open "));
}

TEST(TranscribeTimingsTests, theRealTimeFactorFloorsTheTranscriptionTime) {
    EXPECT_EQ(RecordCommand::timingsLine("whisper-base.en", 60, 1.25, 4, "en"),
              "whisper-base.en · audio 60.0 s · load 1.2 s · transcribe 4.0 s (15× real time) · language en");
    EXPECT_EQ(RecordCommand::timingsLine("m", 10, 0, 0.004, "?"),
              "m · audio 10.0 s · load 0.0 s · transcribe 0.0 s (1000× real time) · language ?");
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// `record` over a fake recorder that writes a small file and a media reader that reports
// what the test says the file holds.
class RecordTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    ManualMainQueue queue;
    FakeMediaReader reader;
    LogCapture log;
    std::ostringstream out;
    std::optional<RecordCommand::Choices> started;
    std::exception_ptr startError;
    double measuredDuration = 3.0;
    MediaReader::Info probeAnswer{.width = 1280, .height = 800, .audioChannels = {1}};
    RecordCommand::CaptureSummary summary{.width = 1280,
                                          .height = 800,
                                          .videoFrames = 90,
                                          .droppedFrames = 2,
                                          .microphoneBuffers = 150,
                                          .systemAudioBuffers = 0};
    std::stop_source stop;
    std::optional<std::chrono::seconds> stopsBySelfAfter; // the capture stops by itself then
    std::function<void(std::exception_ptr)> stopped;

    Paths::Environment environment() const {
        const auto home = (folder / "home").string();
        return [home](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            return std::nullopt;
        };
    }
    RecordingLibrary library() const { return {Paths::Layout::current(environment()).new_.recordings}; }

    int run(double seconds, bool microphone = true, bool systemAudio = false, bool audioOnly = false) {
        try {
            RecordCommand::record(seconds, microphone, systemAudio, audioOnly,
                                  {.mainQueue = queue,
                                   .reader = reader,
                                   .makeCapture =
                                       [this](const RecordCommand::Choices&) {
                                           return RecordCommand::Capture{
                                               .start =
                                                   [this](const std::filesystem::path& file,
                                                          const RecordCommand::Choices& choices,
                                                          Completion<void> done) {
                                                       started = choices;
                                                       if (startError) return done(Result<void>::failure(startError));
                                                       writeFileAtomically(file, std::string(4096, 'x'));
                                                       auto info = probeAnswer;
                                                       info.duration = measuredDuration;
                                                       reader.files[file] = {.info = info};
                                                       queue.post([done] { done(Result<void>::success()); });
                                                       if (stopsBySelfAfter) {
                                                           queue.after(*stopsBySelfAfter, [this] {
                                                               stopped(std::make_exception_ptr(std::runtime_error(
                                                                   "cannot write the file: No space left on device")));
                                                           });
                                                       }
                                                   },
                                               .finish =
                                                   [this](std::function<void(RecordCommand::CaptureSummary)> finished) {
                                                       queue.post([this, finished] { finished(summary); });
                                                   },
                                               .whenStopped =
                                                   [this](std::function<void(std::exception_ptr)> handler) {
                                                       stopped = std::move(handler);
                                                   },
                                           };
                                       },
                                   .environment = environment(),
                                   .stop = stop.get_token()},
                                  out);
        } catch (const SilentExit& exit) {
            return exit.code;
        }
        return 0;
    }

    // Runs the record command while virtual time moves on, 0.1 s for each real millisecond:
    // a helper thread keeps posting a step of the clock, which the command's wait runs.
    int runFor(std::function<int()> body) {
        std::atomic<bool> done{false};
        bool stepping = false;
        std::thread clock([&] {
            while (!done) {
                queue.post([&] {
                    if (stepping) return; // a step fired inside a step waits for the next one
                    stepping = true;
                    queue.advanceBy(100ms);
                    stepping = false;
                });
                std::this_thread::sleep_for(1ms);
            }
        });
        const int result = body();
        done = true;
        clock.join();
        queue.runPending();
        return result;
    }
};

TEST(RecordChoicesTests, anAudioOnlyRecordingHasTheMicrophoneAndNoSystemAudio) {
    EXPECT_EQ(RecordCommand::effectiveChoices(false, true, true), (RecordCommand::Choices{true, false, true}));
    EXPECT_EQ(RecordCommand::effectiveChoices(false, true, false), (RecordCommand::Choices{false, true, false}));
    EXPECT_EQ(RecordCommand::effectiveChoices(true, false, false), (RecordCommand::Choices{true, false, false}));
}

TEST(RecordReportTests, fourLines) {
    EXPECT_EQ(RecordCommand::recordReport("/v/a/recording.mp4", 3.004, 1280, 800, 5000, 1, 90, 2, 1, 150, 0),
              "/v/a/recording.mp4\nduration 3.00 s · 1280×800 · 4 KB\nvideo tracks 1 · frames 90 (dropped 2)\naudio "
              "tracks 1 · mic buffers 150 · system buffers 0");
}

TEST_F(RecordTest, recordsForTheTimeGivenAndKeepsTheFolder) {
    EXPECT_EQ(runFor([&] { return run(3); }), 0);
    const auto recordings = library().all();
    ASSERT_EQ(recordings.size(), 1u);
    const auto& info = recordings.front();
    EXPECT_EQ(info.kind, RecordingInfo::Kind::screen);
    EXPECT_EQ(info.duration, 3.0);
    EXPECT_EQ(info.bytes, 4096);
    EXPECT_TRUE(info.hasMicrophone);
    EXPECT_FALSE(info.hasSystemAudio);
    const std::string report = out.str();
    EXPECT_TRUE(
        report.starts_with(library().file(info.id, info.videoFile).string() + "\nduration 3.00 s · 1280×800 · 4 KB\n"))
        << report;
}

TEST_F(RecordTest, withoutTheMicrophoneItIsNotMarkedAsHeard) {
    EXPECT_EQ(runFor([&] { return run(1, false); }), 0);
    EXPECT_FALSE(library().all().front().hasMicrophone);
    EXPECT_FALSE(started->microphone);
}

TEST_F(RecordTest, aRecordingOfNoLengthFailsAndLeavesNoFolder) {
    measuredDuration = 0;
    EXPECT_EQ(runFor([&] { return run(0); }), 1);
    EXPECT_TRUE(log.contains("recording failed: nothing was recorded (the media file has no length)"));
    EXPECT_TRUE(library().all().empty());
    EXPECT_TRUE(!std::filesystem::exists(library().root) || std::filesystem::is_empty(library().root));
    EXPECT_EQ(out.str(), "");
}

TEST_F(RecordTest, aRecorderThatCannotStartLeavesNoFolder) {
    startError = std::make_exception_ptr(std::runtime_error("no display to record"));
    EXPECT_EQ(runFor([&] { return run(1, true, false, true); }), 1);
    EXPECT_TRUE(log.contains("recording failed: no display to record"));
    EXPECT_TRUE(std::filesystem::is_empty(library().root));
    EXPECT_TRUE(started->audioOnly);
}

TEST_F(RecordTest, aCaptureThatStopsByItselfEndsTheRunAtOnceAndSaysWhy) {
    stopsBySelfAfter = std::chrono::seconds(2);
    const auto began = queue.uptime();
    EXPECT_EQ(runFor([&] { return run(3600); }), 1);
    EXPECT_LT(queue.uptime() - began, std::chrono::seconds(10)) << "waited for the time given";
    EXPECT_TRUE(log.contains("recording failed: the capture stopped: cannot write the file: No space left on device"))
        << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(std::filesystem::is_empty(library().root));
}

TEST_F(RecordTest, ctrlCEndsTheRecordingAsAFailure) {
    stop.request_stop();
    EXPECT_EQ(runFor([&] { return run(60); }), 1);
    EXPECT_TRUE(log.contains("recording failed: cancelled"));
    EXPECT_TRUE(std::filesystem::is_empty(library().root));
}

} // namespace
} // namespace tovrin
