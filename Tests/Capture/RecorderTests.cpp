#include <gtest/gtest.h>

#include <thread>

#include "OrvelCore/Capture/AudioCaptureError.hpp"
#include "OrvelCore/Capture/AudioRecorder.hpp"
#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "Support/FakeAudioDevices.hpp"
#include "Support/FakeAudioSource.hpp"
#include "Support/FakeCapturePermissions.hpp"
#include "Support/FakeMediaWriter.hpp"
#include "Support/FakeScreenSource.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// The recorders grab pictures in real time, so these tests use the machine's clock for
// the capture and the manual queue only to receive completions.
class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() {
        screens.setContent({{{1, "Left", {0, 0, 1280, 800}, true}, {2, "Right", {1280, 0, 3840, 2160}, false}},
                            {{40, "Call", {{4242}, "Meet", "Meet"}, {100, 100, 640, 480}, true, 0},
                             {41, "Notes", {{77}, "Editor", "Editor"}, {1400, 100, 800, 600}, true, 0}}});
        screens.setPointer(ScreenPoint{2000, 500});
        devices.set({{FakeAudioDevices::builtIn("internal", "Built-in", 3)},
                     std::string("internal"),
                     std::string("speaker.monitor")});
    }

    RecorderServices services() { return {queue, clock, audio, devices, screens, writers, permissions}; }

    Result<void> start(ScreenRecorder& recorder, ScreenRecorder::Options options) {
        std::optional<Result<void>> result;
        recorder.start(folder / "recording.mp4", std::move(options), [&](Result<void> outcome) { result = outcome; });
        queue.runUntil([&] { return result.has_value(); });
        return *result;
    }

    MediaRecorder::Summary finish(MediaRecorder& recorder) {
        std::optional<MediaRecorder::Summary> summary;
        recorder.finish([&](MediaRecorder::Summary value) { summary = value; });
        queue.runUntil([&] { return summary.has_value(); });
        return *summary;
    }

    template <class Value, class Call>
    Value ask(Call call) {
        std::optional<Value> answer;
        call([&](Value value) { answer = value; });
        queue.runUntil([&] { return answer.has_value(); });
        return *answer;
    }

    void feed(const std::optional<std::string>& device, std::size_t frames, int channels, float value) {
        audio.deliverTo(device, std::vector<float>(frames * channels, value), clock.uptime());
    }

    ManualMainQueue queue;
    SystemClock clock;
    FakeAudioSource audio;
    FakeAudioDevices devices;
    FakeScreenSource screens;
    FakeMediaWriterFactory writers;
    FakeCapturePermissions permissions;
    TemporaryFolder folder;
};

TEST_F(RecorderTest, recordsTheDisplayUnderThePointerWithTheMicrophoneFirst) {
    ScreenRecorder recorder(services());
    std::atomic<int> framesSeen = 0;
    recorder.onFrame = [&](const VideoFrame& frame, double) {
        EXPECT_EQ(frame.width, 3840);
        ++framesSeen;
    };
    std::vector<int> sources;
    std::mutex sourcesMutex;
    recorder.onAudio = [&](const AudioBuffer&, double seconds, int source) {
        EXPECT_GE(seconds, 0.0);
        std::lock_guard lock(sourcesMutex);
        sources.push_back(source);
    };
    std::atomic<int> microphoneLevels = 0;
    recorder.onMicrophoneLevel = [&](float level) {
        EXPECT_NEAR(level, 0.2f, 1e-6);
        ++microphoneLevels;
    };

    ScreenRecorder::Options options;
    options.systemAudio = true;
    options.framesPerSecond = 50;
    options.maxDimension = 1920;
    ASSERT_TRUE(start(recorder, options).ok());
    EXPECT_TRUE(recorder.producesVideo());
    EXPECT_FALSE(recorder.picked());
    ASSERT_EQ(screens.grabbed().size(), 1u);
    EXPECT_EQ(screens.grabbed()[0].display, 2u);

    ASSERT_EQ(writers.files().size(), 1u);
    const MediaWriterSettings settings = writers.files()[0].settings;
    EXPECT_EQ(settings.container, MediaContainer::mpeg4);
    ASSERT_TRUE(settings.video);
    EXPECT_EQ(settings.video->width, 1920); // 3840 x 2160 fitted into 1920
    EXPECT_EQ(settings.video->height, 1080);
    ASSERT_EQ(settings.audio.size(), 2u);
    EXPECT_EQ(settings.audio[0].format.channels, 1);
    EXPECT_EQ(settings.audio[1].format.channels, 2);
    const auto opened = audio.opened();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_FALSE(opened[0].request.deviceUID); // the default input
    EXPECT_EQ(opened[1].request.deviceUID, "speaker.monitor");

    feed(std::nullopt, 4800, 1, 0.2f); // reaches the microphone stream only: it follows the default
    feed("speaker.monitor", 4800, 2, 0.1f);
    for (int attempt = 0; attempt < 500 && recorder.flow(clock.uptime()).videoFrames < 4; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }

    const auto ages = recorder.microphoneAges(clock.uptime());
    ASSERT_TRUE(ages.sinceBuffer);
    ASSERT_TRUE(ages.sinceVoice);
    const auto flow = recorder.flow(clock.uptime());
    EXPECT_GT(flow.videoFrames, 0);
    ASSERT_TRUE(flow.sinceFrame);
    EXPECT_LT(*flow.sinceFrame, 1.0);
    ASSERT_TRUE(flow.sinceAudio);

    const auto summary = finish(recorder);
    EXPECT_EQ(summary.width, 1920);
    EXPECT_EQ(summary.height, 1080);
    EXPECT_GT(summary.videoFrames, 3);
    EXPECT_EQ(summary.microphoneBuffers, 1);
    EXPECT_EQ(summary.systemAudioBuffers, 1);
    EXPECT_GT(summary.duration, 0.05);
    EXPECT_GE(framesSeen, summary.videoFrames); // every picture handed to the file, taken or not
    EXPECT_EQ(sources, (std::vector<int>{0, 1}));
    EXPECT_EQ(microphoneLevels, 1); // at most one level per buffer, at least 50 ms apart

    const FakeMediaFile file = writers.files()[0];
    EXPECT_TRUE(file.finished);
    EXPECT_EQ(static_cast<std::int64_t>(file.videoTimes.size()), summary.videoFrames);
    EXPECT_EQ(file.audio[0].size(), 4800u);
    EXPECT_EQ(file.audio[1].size(), 9600u);
    EXPECT_EQ(finish(recorder), summary); // a second finish gives the same summary

    const auto track = CursorTrack::read(folder.path());
    ASSERT_TRUE(track);
    ASSERT_FALSE(track->samples.empty());
    EXPECT_NEAR(track->samples[0].x, (2000.0 - 1280) / 3840, 1e-9);
    EXPECT_NEAR(track->samples[0].y, 500.0 / 2160, 1e-9);
}

TEST_F(RecorderTest, recordsWithoutAudioWhenNoneIsAsked) {
    ScreenRecorder recorder(services());
    ScreenRecorder::Options options;
    options.microphone = false;
    options.displayID = 1;
    options.framesPerSecond = 20;
    ASSERT_TRUE(start(recorder, options).ok());
    EXPECT_TRUE(audio.opened().empty());
    EXPECT_EQ(screens.grabbed().at(0).display, 1u);
    EXPECT_TRUE(writers.files()[0].settings.audio.empty());
    EXPECT_EQ(writers.files()[0].settings.video->width, 1280); // never scaled up
    EXPECT_FALSE(recorder.microphoneAges(clock.uptime()).sinceBuffer);
    finish(recorder);
}

TEST_F(RecorderTest, refusesWhenScreenCaptureIsDeclined) {
    permissions.screen = PermissionStatus::denied;
    ScreenRecorder recorder(services());
    const auto result = start(recorder, {});
    ASSERT_FALSE(result.ok());
    try {
        result.value();
    } catch (const ScreenRecorderError& error) {
        EXPECT_EQ(error.code(), -3801);
    }
    EXPECT_TRUE(writers.files().empty());
    EXPECT_EQ(finish(recorder), MediaRecorder::Summary{});
}

TEST_F(RecorderTest, aFailingMicrophoneFailsTheStart) {
    audio.openError = std::make_exception_ptr(AudioSourceError(AudioSourceError::Case::noDevice, "no such source"));
    ScreenRecorder recorder(services());
    EXPECT_THROW(start(recorder, {}).value(), AudioSourceError);
}

TEST_F(RecorderTest, recordsAWindowAndChecksWhetherItIsStillThere) {
    ScreenRecorder recorder(services());
    CaptureFilter filter;
    filter.style = CaptureFilter::Style::window;
    filter.includedWindows = {screens.shareableContent(WindowScope::includingOffScreen).windows[0]};
    ScreenRecorder::Options options;
    options.filter = filter;
    options.microphone = false;
    ASSERT_TRUE(start(recorder, options).ok());
    EXPECT_EQ(screens.grabbed().at(0).kind, GrabTarget::Kind::window);
    EXPECT_EQ(writers.files()[0].settings.video->width, 640);

    EXPECT_EQ(ask<SourceCheck>([&](auto done) { recorder.checkSource(done); }), SourceCheck::present);
    // Not picked: nothing to settle.
    EXPECT_EQ(ask<SourceEnd::Decision>([&](auto done) { recorder.settleSourceEnd(false, done); }),
              SourceEnd::Decision::ignore);
    screens.removeWindow(40);
    EXPECT_EQ(ask<SourceCheck>([&](auto done) { recorder.checkSource(done); }), SourceCheck::gone);
    finish(recorder);
}

TEST_F(RecorderTest, aGoneWindowCannotBeStarted) {
    ScreenRecorder recorder(services());
    CaptureFilter filter;
    filter.style = CaptureFilter::Style::window;
    filter.includedWindows = {WindowInfo{99, "Closed", {}, {0, 0, 10, 10}, false, 0}};
    ScreenRecorder::Options options;
    options.filter = filter;
    EXPECT_THROW(start(recorder, options).value(), ScreenRecorderError);
}

TEST_F(RecorderTest, anApplicationIsCheckedByItsWindows) {
    ScreenRecorder recorder(services());
    ScreenRecorder::Options options;
    options.applicationProcessID = 4242;
    options.microphone = false;
    ASSERT_TRUE(start(recorder, options).ok());
    EXPECT_EQ(ask<SourceCheck>([&](auto done) { recorder.checkSource(done); }), SourceCheck::present);
    screens.removeWindow(40);
    EXPECT_EQ(ask<SourceCheck>([&](auto done) { recorder.checkSource(done); }), SourceCheck::gone);
    finish(recorder);
}

TEST_F(RecorderTest, aDisplayRecordingWithoutAnAppOrWindowHasNoSourceToCheck) {
    ScreenRecorder recorder(services());
    ScreenRecorder::Options options;
    options.microphone = false;
    ASSERT_TRUE(start(recorder, options).ok());
    EXPECT_EQ(ask<SourceCheck>([&](auto done) { recorder.checkSource(done); }), SourceCheck::unknown);
    finish(recorder);
}

TEST_F(RecorderTest, aPickedWindowThatClosesEndsTheSourceOnce) {
    ScreenRecorder recorder(services());
    std::atomic<int> ended = 0;
    recorder.onSourceEnded = [&] { ++ended; };
    CaptureFilter filter;
    filter.style = CaptureFilter::Style::window;
    filter.picked = true;
    filter.includedWindows = {screens.shareableContent(WindowScope::includingOffScreen).windows[1]};
    ScreenRecorder::Options options;
    options.filter = filter;
    options.microphone = false;
    options.framesPerSecond = 50;
    ASSERT_TRUE(start(recorder, options).ok());
    EXPECT_TRUE(recorder.picked());
    EXPECT_EQ(ask<SourceEnd::Decision>([&](auto done) { recorder.settleSourceEnd(false, done); }),
              SourceEnd::Decision::ignore);

    screens.removeWindow(41);
    for (int attempt = 0; attempt < 100 && ended == 0; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(ask<SourceEnd::Decision>([&](auto done) { recorder.settleSourceEnd(false, done); }),
              SourceEnd::Decision::end);
    EXPECT_EQ(ended, 1);
    const auto framesBefore = recorder.flow(clock.uptime()).videoFrames;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder.flow(clock.uptime()).videoFrames, framesBefore); // no frames of a gone window
    finish(recorder);
}

TEST_F(RecorderTest, aBrokenFileStopsTheRecordingOnce) {
    ScreenRecorder recorder(services());
    std::atomic<int> stops = 0;
    recorder.onStoppedUnexpectedly = [&](std::exception_ptr error) {
        EXPECT_THROW(std::rethrow_exception(error), MediaWriterError);
        ++stops;
    };
    ScreenRecorder::Options options;
    options.framesPerSecond = 50;
    LogCapture log;
    ASSERT_TRUE(start(recorder, options).ok());
    writers.failWrites = true;
    feed(std::nullopt, 480, 1, 0.1f);
    for (int attempt = 0; attempt < 100 && stops == 0; ++attempt)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(log.contains("recording: capture stopped: disk full"));
    finish(recorder);
}

// A sound stream that dies mid-way is a capture that stopped, for either kind of recorder.
TEST_F(RecorderTest, aDeadSoundStreamStopsTheRecordingOnce) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<MediaRecorder>()>>> cases = {
        {"screen",
         [&]() -> std::unique_ptr<MediaRecorder> {
             auto recorder = std::make_unique<ScreenRecorder>(services());
             ScreenRecorder::Options options;
             options.microphone = true;
             options.systemAudio = true;
             options.framesPerSecond = 10;
             EXPECT_TRUE(start(*recorder, options).ok());
             return recorder;
         }},
        {"audio",
         [&]() -> std::unique_ptr<MediaRecorder> {
             auto recorder = std::make_unique<AudioRecorder>(services());
             recorder->start(folder / "recording.m4a", std::nullopt);
             return recorder;
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::atomic<int> stops = 0;
        LogCapture log;
        std::unique_ptr<MediaRecorder> recorder = make();
        recorder->onStoppedUnexpectedly = [&](std::exception_ptr) { ++stops; };
        audio.failStreams();
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(log.contains("recording: capture stopped: gone"));
        finish(*recorder);
    }
}

// The stream dies while the start is making its first picture: the start fails with that
// error and no stop is announced for a recording that never ran.
TEST_F(RecorderTest, aSoundStreamThatDiesDuringTheStartFailsTheStart) {
    ScreenRecorder recorder(services());
    std::atomic<int> stops = 0;
    recorder.onStoppedUnexpectedly = [&](std::exception_ptr) { ++stops; };
    std::atomic<bool> first = true;
    screens.onGrab = [&] {
        if (first.exchange(false)) audio.failStreams();
    };
    ScreenRecorder::Options options;
    options.microphone = true;
    const Result<void> result = start(recorder, options);
    ASSERT_FALSE(result.ok());
    EXPECT_THROW(std::rethrow_exception(result.error()), std::runtime_error);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(finish(recorder), MediaRecorder::Summary{});
}

TEST_F(RecorderTest, theAudioRecorderWritesTheMicrophoneToAnAudioFile) {
    AudioRecorder recorder(services());
    EXPECT_FALSE(recorder.producesVideo());
    EXPECT_FALSE(recorder.checking());
    recorder.start(folder / "recording.m4a", std::string("internal"));
    const MediaWriterSettings settings = writers.files().at(0).settings;
    EXPECT_EQ(settings.container, MediaContainer::m4a);
    EXPECT_FALSE(settings.video);
    ASSERT_EQ(settings.audio.size(), 1u);
    EXPECT_EQ(audio.opened().at(0).request.deviceUID, "internal");

    feed("internal", 4800, 1, 0.3f);
    feed("internal", 4800, 1, 0.0f);
    const auto flow = recorder.flow(clock.uptime());
    EXPECT_EQ(flow.videoFrames, 0);
    EXPECT_FALSE(flow.sinceFrame);
    EXPECT_TRUE(flow.sinceAudio);
    EXPECT_TRUE(recorder.microphoneAges(clock.uptime()).sinceVoice);
    EXPECT_EQ(ask<SourceCheck>([&](auto done) { recorder.checkSource(done); }), SourceCheck::unknown);
    EXPECT_EQ(ask<SourceEnd::Decision>([&](auto done) { recorder.settleSourceEnd(false, done); }),
              SourceEnd::Decision::ignore);

    const auto summary = finish(recorder);
    EXPECT_EQ(summary.microphoneBuffers, 2);
    EXPECT_EQ(summary.videoFrames, 0);
    EXPECT_EQ(summary.width, 0);
    EXPECT_TRUE(writers.files()[0].finished);
    EXPECT_EQ(writers.files()[0].audio[0].size(), 9600u);
}

TEST_F(RecorderTest, theAudioRecorderThrowsWithoutAMicrophone) {
    audio.openError = std::make_exception_ptr(AudioSourceError(AudioSourceError::Case::noDevice, "no microphone"));
    AudioRecorder recorder(services());
    EXPECT_THROW(recorder.start(folder / "recording.m4a", std::nullopt), AudioSourceError);
    EXPECT_EQ(finish(recorder), MediaRecorder::Summary{});
}

// With no microphone the sound server's default input is the speakers' monitor: recording it
// would save what the computer played as if it were the user's voice.
TEST_F(RecorderTest, theAudioRecorderNeverRecordsTheSpeakersInPlaceOfAMicrophone) {
    devices.set({{}, std::nullopt, std::string("speaker.monitor")});
    {
        AudioRecorder recorder(services());
        try {
            recorder.start(folder / "none.m4a", std::nullopt);
            ADD_FAILURE() << "a recording started without a microphone";
        } catch (const AudioCaptureError& error) {
            EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::noMicrophone);
            EXPECT_EQ(error.userMessage(), "No microphone connected");
        }
        EXPECT_TRUE(audio.opened().empty());
    }
    // A microphone beside a default that is none: the microphone is recorded.
    devices.set({{FakeAudioDevices::usb("usb", "USB Headset", 8)}, std::nullopt, std::string("speaker.monitor")});
    AudioRecorder recorder(services());
    recorder.start(folder / "usb.m4a", std::nullopt);
    ASSERT_EQ(audio.opened().size(), 1u);
    EXPECT_EQ(audio.opened()[0].request.deviceUID, "usb");
    finish(recorder);
}

TEST_F(RecorderTest, audioFromBeforeTheStartIsDropped) {
    AudioRecorder recorder(services());
    recorder.start(folder / "recording.m4a", std::nullopt);
    // Half of this buffer was captured before the file's time line began.
    audio.deliver(std::vector<float>(4800, 0.1f), clock.uptime() - 50ms);
    finish(recorder);
    const auto file = writers.files().at(0);
    EXPECT_NEAR(static_cast<double>(file.audio[0].size()), 2400.0, 480.0);
    EXPECT_EQ(file.audioTimes[0].at(0), 0.0);
}

} // namespace
} // namespace tovrin
