#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Platform/Linux/FFmpegAudioResampler.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;

TEST(CaptureDevices, listsTheSandboxMicrophoneAndTheSpeakersMonitor) {
    if (const auto missing = ct::missingSound()) GTEST_SKIP() << *missing;
    PulseConnection connection;
    PulseAudioDevices devices(connection);
    const AudioDeviceSnapshot snapshot = devices.snapshot();
    EXPECT_EQ(snapshot.defaultInputUID, "ci_mic");
    EXPECT_EQ(snapshot.systemAudioUID, "ci_speaker.monitor");
    bool microphoneListed = false;
    for (const auto& input : snapshot.inputs) {
        EXPECT_FALSE(input.uid.ends_with(".monitor")) << input.uid;
        EXPECT_NE(input.id, 0u);
        if (input.uid == "ci_mic") {
            microphoneListed = true;
            EXPECT_EQ(input.name, "CI_Microphone");
        }
    }
    EXPECT_TRUE(microphoneListed);

    // A microphone that comes and goes is announced.
    std::atomic<int> changes = 0;
    auto subscription = devices.observeChanges([&] { ++changes; });
    {
        ct::PrivateSoundDevices extra("tovrin_devices");
        const auto listed = devices.snapshot().inputs;
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [&](const auto& input) { return input.uid == extra.microphone(); }));
    }
    for (int attempt = 0; attempt < 100 && changes == 0; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(changes, 0);
}

TEST(CaptureDictation, capturesSpeechAtSixteenKilohertzAndSpoolsTheSameSamples) {
    if (const auto missing = ct::missingSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    const ct::Speech speech = ct::speak("start the dictation now", folder / "speech.wav");
    ASSERT_GT(speech.seconds(), 0.8);
    const auto reference = ct::envelope(speech.samples, speech.sampleRate);

    ct::PrivateSoundDevices devicesForTest("tovrin_dictation");
    PulseConnection connection;
    PulseAudioDevices devices(connection);
    PulseAudioSource source(connection);
    FFmpegAudioResamplerFactory resamplers;
    LinuxCapturePermissions permissions;
    SystemClock clock;
    InputDevice inputs(devices);
    inputs.setPreferredUID(devicesForTest.microphone());

    for (const CaptureMode mode : {CaptureMode::hal, CaptureMode::prepared, CaptureMode::engine}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        AudioCapture capture(mode, {source, inputs, permissions, resamplers, clock});
        capture.spoolFolder = folder / "dictation-spool";
        std::atomic<int> levels = 0;
        capture.onTaggedLevel = [&](int token, float) {
            EXPECT_EQ(token, 5);
            ++levels;
        };
        capture.start(5);
        ASSERT_TRUE(capture.inputPick);
        EXPECT_EQ(capture.inputPick->uid, devicesForTest.microphone());
        EXPECT_EQ(capture.inputPick->reason, MicrophoneChoice::Pick::Reason::chosen);
        EXPECT_EQ(inputs.name(capture.device), devicesForTest.microphone());

        const auto started = std::chrono::steady_clock::now();
        devicesForTest.play(speech.file);
        std::this_thread::sleep_for(300ms);
        const double captureSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto captured = capture.finishKeepingPartial();

        EXPECT_FALSE(captured.routeChanged);
        EXPECT_NEAR(double(captured.samples.size()) / AudioCapture::targetSampleRate, captureSeconds, 0.35);
        EXPECT_GT(ct::rms(captured.samples), 0.01) << "the speech did not arrive";
        EXPECT_GT(ct::bestCorrelation(ct::envelope(captured.samples, AudioCapture::targetSampleRate), reference), 0.8);
        EXPECT_GT(levels, 10);
        ASSERT_TRUE(capture.lastStats);
        ASSERT_TRUE(capture.lastStats->firstSampleDelay);
        EXPECT_FALSE(capture.lastWasSilent);

        ASSERT_TRUE(capture.lastSpool);
        // The spool's queue finishes the file after the stop has handed the samples over.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (SerialQueue::outstandingTasks() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        const auto spooled = AudioSpool::samples(*capture.lastSpool);
        ASSERT_EQ(spooled.size(), captured.samples.size());
        EXPECT_EQ(std::memcmp(spooled.data(), captured.samples.data(), spooled.size() * sizeof(float)), 0);
    }
}

TEST(CaptureDictation, aMicrophoneThatIsGoneFallsBackToTheDefault) {
    if (const auto missing = ct::missingSound()) GTEST_SKIP() << *missing;
    PulseConnection connection;
    PulseAudioDevices devices(connection);
    PulseAudioSource source(connection);
    FFmpegAudioResamplerFactory resamplers;
    LinuxCapturePermissions permissions;
    SystemClock clock;
    InputDevice inputs(devices);
    inputs.setPreferredUID("tovrin_unplugged_headset");
    AudioCapture capture(CaptureMode::hal, {source, inputs, permissions, resamplers, clock});
    capture.start(1);
    ASSERT_TRUE(capture.inputPick);
    EXPECT_EQ(capture.inputPick->reason, MicrophoneChoice::Pick::Reason::fallback);
    EXPECT_EQ(capture.inputPick->uid, "ci_mic");
    EXPECT_TRUE(capture.isRunning());
    capture.finishKeepingPartial();
    EXPECT_FALSE(capture.isRunning());
}

} // namespace
} // namespace tovrin
