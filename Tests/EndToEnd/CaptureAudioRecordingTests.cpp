#include <gtest/gtest.h>

#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "OrvelCore/Capture/AudioRecorder.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Support/FakeScreenSource.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;

TEST(CaptureAudioRecording, recordsTheMicrophoneToAnM4AThatHoldsTheSpeech) {
    if (const auto missing = ct::missingSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    const ct::Speech speech = ct::speak("the audio recording is running", folder / "speech.wav");
    ct::PrivateSoundDevices sound("tovrin_audio_recording");

    ManualMainQueue queue;
    SystemClock clock;
    PulseConnection connection;
    PulseAudioDevices devices(connection);
    PulseAudioSource audio(connection);
    FakeScreenSource screens; // an audio recording looks at no screen
    FFmpegMediaWriterFactory writers;
    LinuxCapturePermissions permissions;
    AudioRecorder recorder({queue, clock, audio, devices, screens, writers, permissions});
    std::atomic<int> levels = 0;
    recorder.onMicrophoneLevel = [&](float) { ++levels; };

    const auto file = folder / "recording.m4a";
    recorder.start(file, sound.microphone());
    std::this_thread::sleep_for(300ms);
    sound.play(speech.file);
    std::this_thread::sleep_for(300ms);
    const auto ages = recorder.microphoneAges(clock.uptime());
    ASSERT_TRUE(ages.sinceBuffer);
    EXPECT_LT(*ages.sinceBuffer, 1.0);
    ASSERT_TRUE(ages.sinceVoice);

    std::optional<MediaRecorder::Summary> summary;
    recorder.finish([&](MediaRecorder::Summary value) { summary = value; });
    queue.runUntil([&] { return summary.has_value(); });
    EXPECT_GT(summary->microphoneBuffers, 50);
    EXPECT_GT(summary->duration, speech.seconds());
    EXPECT_GT(levels, 20);

    const auto probed = ct::probe(file);
    ASSERT_TRUE(probed) << "ffprobe cannot read the file";
    EXPECT_NE((*probed)["format"]["format_name"].get<std::string>().find("m4a"), std::string::npos);
    ASSERT_EQ((*probed)["streams"].size(), 1u);
    EXPECT_EQ((*probed)["streams"][0]["codec_name"], "aac");
    EXPECT_NEAR(std::stod((*probed)["format"]["duration"].get<std::string>()), summary->duration, 0.3);

    const auto decoded = ct::decodeAudio(file, 0);
    EXPECT_GT(ct::rms(decoded), 0.01);
    EXPECT_GT(ct::bestCorrelation(ct::envelope(decoded, 16000), ct::envelope(speech.samples, speech.sampleRate)), 0.8);
}

} // namespace
} // namespace tovrin
