#include <gtest/gtest.h>

#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/PulseConnection.hpp"
#include "Platform/Linux/PulseMicrophoneUsers.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;

// Waits in real time until the sound server's recording clients give `wanted`.
bool becomes(PulseMicrophoneUsers& users, const std::function<bool(const std::set<std::string>&)>& wanted) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (wanted(users.current())) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(MeetingsCallDetection, aRecordingClientNamedAsACallApplicationUsesTheMicrophone) {
    if (const auto missing = ct::missingSound()) GTEST_SKIP() << *missing;
    TemporaryFolder folder;
    ct::PrivateSoundDevices sound("tovrin_call_detection");
    ManualMainQueue queue;
    PulseConnection connection;
    PulseMicrophoneUsers users(connection, queue);
    users.start([] {});
    ASSERT_FALSE(users.current().contains("us.zoom.xos"));

    // Our own stream on the microphone, and a call application recording an output's monitor.
    std::filesystem::create_directories(folder / "monitor");
    std::filesystem::create_directories(folder / "call");
    PulseAudioSource audio(connection);
    auto own = audio.open({.deviceUID = sound.microphone(), .format = {16000, 1}, .streamName = "Tovrin"}, {});
    BackgroundProcess monitor("/usr/bin/parecord",
                              {"--client-name=discord", "--device=" + sound.monitor(), "--file-format=wav",
                               (folder / "monitor.wav").string()},
                              {}, folder / "monitor");
    BackgroundProcess call("/usr/bin/parecord",
                           {"--client-name=zoom", "--device=" + sound.microphone(), "--file-format=wav",
                            (folder / "call.wav").string()},
                           {}, folder / "call");

    ASSERT_TRUE(becomes(users, [](const auto& set) { return set.contains("us.zoom.xos"); }))
        << "the parecord named zoom is a call application using the microphone";
    const auto now = users.current();
    EXPECT_FALSE(now.contains("com.hnc.Discord")) << "a monitor of an output is no microphone";
    EXPECT_FALSE(now.contains("EndToEndTests")) << "our own stream is left out";
    EXPECT_EQ(now.size(), 1u);

    call.signal(SIGTERM);
    call.wait();
    EXPECT_TRUE(becomes(users, [](const auto& set) { return !set.contains("us.zoom.xos"); }));
}

} // namespace
} // namespace tovrin
