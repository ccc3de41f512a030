#include <gtest/gtest.h>

#include <cstring>

#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Capture/MicrophoneHealth.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Support/FakeAudioDevices.hpp"
#include "Support/FakeTailResampler.hpp"
#include "Support/FakeAudioSource.hpp"
#include "Support/FakeCapturePermissions.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// 48 kHz stereo from the fake device; the fake converter keeps every third frame's average.
std::vector<float> stereo(std::size_t frames, float value) {
    return std::vector<float>(frames * 2, value);
}

class AudioCaptureTest : public ::testing::Test {
protected:
    AudioCaptureTest() {
        devices.set({{FakeAudioDevices::builtIn("internal", "Built-in Microphone", 3),
                      FakeAudioDevices::usb("usb", "USB Headset", 8)},
                     std::string("internal"),
                     std::string("speaker.monitor")});
    }

    std::unique_ptr<AudioCapture> make(CaptureMode mode = CaptureMode::hal, bool spooled = true) {
        auto capture = std::make_unique<AudioCapture>(
            mode, AudioCapture::Services{source, inputs, permissions, resamplers, clock});
        if (spooled) capture->spoolFolder = folder / "dictation-spool";
        return capture;
    }

    ManualMainQueue clock;
    FakeAudioDevices devices;
    InputDevice inputs{devices};
    FakeAudioSource source;
    FakeCapturePermissions permissions;
    FakeTailResamplerFactory resamplers;
    TemporaryFolder folder;
};

TEST_F(AudioCaptureTest, convertsToSixteenKilohertzMonoAndSpoolsTheSameSamples) {
    auto capture = make();
    std::vector<std::pair<int, float>> levels;
    capture->onTaggedLevel = [&](int token, float level) { levels.emplace_back(token, level); };
    capture->start(7);
    EXPECT_TRUE(capture->isRunning());
    ASSERT_EQ(source.opened().size(), 1u);
    EXPECT_FALSE(source.opened()[0].request.deviceUID); // the system default is followed
    EXPECT_EQ(source.opened()[0].request.delivery, AudioDelivery::callback);
    EXPECT_EQ(capture->inputUID, "internal");
    EXPECT_EQ(capture->device, 3u);
    EXPECT_EQ(capture->inputPick->reason, MicrophoneChoice::Pick::Reason::systemDefault);

    source.deliver(stereo(48000, 0.25f), clock.uptime());
    source.deliver(stereo(4800, -0.5f), clock.uptime() + 1s);
    const auto captured = capture->finishKeepingPartial();
    EXPECT_FALSE(capture->isRunning());
    EXPECT_EQ(source.openStreamCount(), 0u);

    ASSERT_EQ(captured.samples.size(), 16000u + 1600u); // the converter's tail is included
    EXPECT_FLOAT_EQ(captured.samples.front(), 0.25f);
    EXPECT_FLOAT_EQ(captured.samples.back(), -0.5f);
    EXPECT_FALSE(captured.routeChanged);

    ASSERT_TRUE(capture->lastSpool);
    clock.runUntil([] { return SerialQueue::outstandingTasks() == 0; }); // the spool finishes its file
    const auto spooled = AudioSpool::samples(*capture->lastSpool);
    ASSERT_EQ(spooled.size(), captured.samples.size());
    EXPECT_EQ(std::memcmp(spooled.data(), captured.samples.data(), spooled.size() * sizeof(float)), 0);

    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].first, 7);
    EXPECT_FLOAT_EQ(levels[0].second, 0.25f);
    ASSERT_TRUE(capture->lastStats);
    EXPECT_EQ(capture->lastStats->buffers, 2);
    EXPECT_EQ(capture->lastStats->inputFrames, 52800);
    EXPECT_EQ(capture->lastStats->firstSampleDelay, 0.0);
    EXPECT_FALSE(capture->lastWasSilent);
}

TEST_F(AudioCaptureTest, opensThePreferredDeviceByItsUID) {
    inputs.setPreferredUID("usb");
    auto capture = make();
    capture->start(1);
    EXPECT_EQ(source.opened().at(0).request.deviceUID, "usb");
    EXPECT_EQ(capture->inputPick->reason, MicrophoneChoice::Pick::Reason::chosen);
    EXPECT_EQ(capture->device, 8u);
    capture->finishKeepingPartial();
}

TEST_F(AudioCaptureTest, measuresTheDelayToTheFirstSound) {
    auto capture = make();
    capture->start(1);
    const auto start = clock.uptime();
    source.deliver(stereo(4800, 0.0f), start + 100ms);
    std::vector<float> second = stereo(4800, 0.0f);
    second[2 * 480] = 0.3f; // 10 ms into the buffer
    source.deliver(second, start + 200ms);
    capture->finishKeepingPartial();
    ASSERT_TRUE(capture->lastStats->firstSampleDelay);
    EXPECT_NEAR(*capture->lastStats->firstSampleDelay, 0.21, 1e-9);
}

// The latency line's "press→first sample" is the user's wait from the key, so the time the
// microphone took to open counts too: one that opens 300 ms after the press, and hears sound
// in its first frame, is 300 ms late, not 0.
TEST_F(AudioCaptureTest, theDelayToTheFirstSoundCountsFromTheKeysPress) {
    auto capture = make();
    const auto pressedAt = clock.uptime();
    clock.advanceBy(300ms);
    capture->start(1, false, pressedAt);
    source.deliver(stereo(4800, 0.3f), clock.uptime());
    capture->finishKeepingPartial();
    ASSERT_TRUE(capture->lastStats->firstSampleDelay);
    EXPECT_NEAR(*capture->lastStats->firstSampleDelay, 0.3, 1e-9);
}

TEST_F(AudioCaptureTest, aSecondOfDigitalSilenceIsSilentAShorterOneIsNot) {
    struct Case {
        const char* name;
        std::size_t frames;
        float value;
        bool silent;
    };
    const Case cases[] = {
        {"a second of zeros", 48000, 0.0f, true},
        {"just under a second", 47999, 0.0f, false},
        {"a second with sound", 48000, 0.01f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = make();
        capture->start(1);
        source.deliver(stereo(c.frames, c.value), clock.uptime());
        capture->finishKeepingPartial();
        EXPECT_EQ(capture->lastWasSilent, c.silent);
    }
}

TEST_F(AudioCaptureTest, finishingWithoutAStartGivesNothing) {
    auto capture = make();
    const auto captured = capture->finishKeepingPartial();
    EXPECT_TRUE(captured.samples.empty());
    EXPECT_FALSE(captured.routeChanged);
    EXPECT_FALSE(capture->lastSpool);
    EXPECT_FALSE(capture->lastStats);
    EXPECT_FALSE(capture->lastWasSilent);
}

TEST_F(AudioCaptureTest, aSecondStartWhileRunningDoesNothing) {
    auto capture = make();
    capture->start(1);
    capture->start(2);
    EXPECT_EQ(source.opened().size(), 1u);
    capture->finishKeepingPartial();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "dictation-spool"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(AudioCaptureTest, aFailedStartRemovesItsSpoolAndPassesTheErrorOn) {
    auto capture = make();
    source.openError = std::make_exception_ptr(AudioSourceError(AudioSourceError::Case::openFailed, "busy"));
    EXPECT_THROW(capture->start(1), AudioCaptureError);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_TRUE(AudioSpool::leftovers(folder / "dictation-spool").empty());
    source.openError = nullptr;
    capture->start(2);
    EXPECT_TRUE(capture->isRunning());
    capture->finishKeepingPartial();
}

TEST_F(AudioCaptureTest, noMicrophoneIsAnError) {
    devices.set({});
    auto capture = make();
    try {
        capture->start(1);
        FAIL() << "started without a microphone";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.errorCase(), AudioCaptureError::Case::noMicrophone);
    }
}

TEST_F(AudioCaptureTest, keepsWhatCameBeforeAndAfterARouteChange) {
    auto capture = make();
    int routeChanges = 0;
    capture->onRouteChanged = [&] { ++routeChanges; };
    capture->start(1);
    source.deliver(stereo(3000, 0.1f), clock.uptime());
    source.changeRoute();
    source.deliver(stereo(3000, 0.2f), clock.uptime());
    const auto captured = capture->finishKeepingPartial();
    EXPECT_TRUE(captured.routeChanged);
    EXPECT_EQ(routeChanges, 1);
    EXPECT_EQ(captured.samples.size(), 2000u);
}

TEST_F(AudioCaptureTest, withoutASpoolFolderCapturesWithoutASpool) {
    auto capture = make(CaptureMode::hal, false);
    capture->start(1);
    source.deliver(stereo(300, 0.1f), clock.uptime());
    EXPECT_EQ(capture->finishKeepingPartial().samples.size(), 100u);
    EXPECT_FALSE(capture->lastSpool);
}

TEST_F(AudioCaptureTest, preparedModeKeepsItsStreamPausedBetweenCaptures) {
    auto capture = make(CaptureMode::prepared);
    capture->start(1);
    source.deliver(stereo(300, 0.1f), clock.uptime());
    EXPECT_EQ(capture->finishKeepingPartial().samples.size(), 100u);
    ASSERT_EQ(source.opened().size(), 1u);
    EXPECT_TRUE(source.opened()[0].open);
    EXPECT_TRUE(source.opened()[0].corked);
    source.deliver(stereo(300, 0.1f), clock.uptime()); // paused: nothing arrives

    capture->start(2);
    EXPECT_EQ(source.opened().size(), 1u);
    EXPECT_FALSE(source.opened()[0].corked);
    source.deliver(stereo(600, 0.2f), clock.uptime());
    EXPECT_EQ(capture->finishKeepingPartial().samples.size(), 200u);

    // Another device opens a stream of its own.
    inputs.setPreferredUID("usb");
    capture->start(3);
    ASSERT_EQ(source.opened().size(), 2u);
    EXPECT_FALSE(source.opened()[0].open);
    EXPECT_EQ(source.opened()[1].request.deviceUID, "usb");
    capture->finishKeepingPartial();
}

TEST_F(AudioCaptureTest, aCaptureThatIsDroppedWhileRunningStillReachesItsSpool) {
    auto capture = make();
    capture->start(1);
    source.deliver(stereo(300, 0.1f), clock.uptime());
    capture.reset();
    const auto leftovers = AudioSpool::leftovers(folder / "dictation-spool");
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(AudioSpool::samples(leftovers[0]).size(), 100u);
    EXPECT_EQ(source.openStreamCount(), 0u);
}

// The stop hands the samples over without waiting for the disk; the files still get all of
// them, also when the next capture starts at once or the capture goes right after a stop.
TEST_F(AudioCaptureTest, theSpoolFilesOfStoppedCapturesGetEverySampleAfterTheStop) {
    auto capture = make();
    std::vector<std::vector<float>> handedOver;
    std::vector<std::filesystem::path> files;
    for (const float value : {0.25f, -0.5f}) {
        capture->start(1);
        source.deliver(stereo(48000 * 2 + 300, value), clock.uptime()); // two chunks and a bit
        handedOver.push_back(capture->finishKeepingPartial().samples);
        ASSERT_TRUE(capture->lastSpool);
        files.push_back(*capture->lastSpool);
    }
    capture.reset();
    ASSERT_EQ(files.size(), 2u);
    for (std::size_t index = 0; index < files.size(); ++index) {
        SCOPED_TRACE(index);
        const auto spooled = AudioSpool::samples(files[index]);
        ASSERT_EQ(spooled.size(), handedOver[index].size());
        EXPECT_EQ(std::memcmp(spooled.data(), handedOver[index].data(), spooled.size() * sizeof(float)), 0);
    }
}

TEST_F(AudioCaptureTest, engineModeReadsWithTheBlockingInterface) {
    auto capture = make(CaptureMode::engine);
    capture->start(1);
    EXPECT_EQ(source.opened().at(0).request.delivery, AudioDelivery::blockingRead);
    capture->finishKeepingPartial();
    EXPECT_EQ(source.openStreamCount(), 0u);
}

TEST_F(AudioCaptureTest, startsEarlyForEveryKindOfAuthorisedInput) {
    {
        auto capture = make();
        EXPECT_TRUE(capture->startEarly(1));
        EXPECT_FALSE(capture->startEarly(2)); // already running
        capture->start(3);                    // and a start after an early start does nothing
        EXPECT_EQ(source.opened().size(), 1u);
        capture->finishKeepingPartial();
    }
    {
        permissions.mic = PermissionStatus::notDetermined;
        auto capture = make();
        EXPECT_FALSE(capture->startEarly(1));
        permissions.mic = PermissionStatus::authorized;
    }
    {
        // A headset, like a remapped or echo-cancelled microphone, wakes up inside the hold time too.
        devices.set({{FakeAudioDevices::usb("usb", "USB Headset", 8)}, std::string("usb"), std::nullopt});
        auto capture = make();
        EXPECT_TRUE(capture->startEarly(1));
        capture->finishKeepingPartial();
    }
    {
        devices.set({{FakeAudioDevices::builtIn("internal", "Built-in", 3)}, std::string("internal"), std::nullopt});
        source.openError = std::make_exception_ptr(AudioSourceError(AudioSourceError::Case::openFailed, "busy"));
        auto capture = make();
        EXPECT_FALSE(capture->startEarly(1));
        EXPECT_FALSE(capture->isRunning());
    }
}

TEST_F(AudioCaptureTest, aStandbyStreamStaysPausedOnThePickedMicrophoneAndFollowsThePick) {
    auto capture = make();
    capture->standBy();
    ASSERT_EQ(source.opened().size(), 1u);
    EXPECT_TRUE(source.opened()[0].corked) << "the standby records nothing";
    EXPECT_FALSE(source.opened()[0].request.deviceUID); // the default, followed
    EXPECT_EQ(source.opened()[0].request.fragment, CaptureInput::fragment);

    capture->start(1);
    source.deliver(stereo(4800, 0.25f), clock.uptime());
    auto captured = capture->finishKeepingPartial();
    EXPECT_EQ(captured.samples.size(), 1600u);
    capture->followPick();
    EXPECT_EQ(source.openStreamCount(), 1u) << "the standby stays";
    EXPECT_EQ(source.opened().size(), 2u) << "an unchanged pick keeps its standby";

    inputs.setPreferredUID("usb");
    capture->start(2);
    capture->finishKeepingPartial();
    EXPECT_EQ(source.opened().size(), 3u) << "the stop leaves the standby as it was";
    capture->followPick();
    const auto opened = source.opened();
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_FALSE(opened[0].open) << "the old standby closed";
    EXPECT_EQ(opened[3].request.deviceUID, "usb");
    EXPECT_TRUE(opened[3].corked);
    EXPECT_EQ(source.openStreamCount(), 1u);

    // Without any microphone, nothing is kept open and nothing is thrown.
    devices.set({{}, std::nullopt, std::nullopt});
    capture->standBy();
    EXPECT_EQ(source.openStreamCount(), 0u);
}

} // namespace
} // namespace tovrin
