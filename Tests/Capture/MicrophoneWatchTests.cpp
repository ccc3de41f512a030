#include "OrvelCore/Capture/MicrophoneWatch.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "Support/FakeAudioDevices.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

AudioDeviceSnapshot withMicrophone() {
    return {{FakeAudioDevices::usb("usb-mic", "USB Microphone", 3)}, "usb-mic", std::nullopt};
}

// A card that comes brings several events at once; whoever shows the microphones reads the
// list once for them, on the main queue, and not on the sound server's thread.
TEST(MicrophoneWatch, aBurstOfDeviceEventsIsOneChangeOnTheMainQueue) {
    ManualMainQueue queue;
    FakeAudioDevices devices;
    int changes = 0;
    MicrophoneWatch watch(queue, devices, [&] { ++changes; });

    devices.set(withMicrophone());
    devices.set(withMicrophone());
    devices.set({});
    EXPECT_EQ(changes, 0) << "told on the thread of the event";
    queue.runPending();
    EXPECT_EQ(changes, 1);

    devices.set(withMicrophone());
    queue.runPending();
    EXPECT_EQ(changes, 2) << "an event after the change was told is a change of its own";
}

TEST(MicrophoneWatch, nothingIsToldOnceTheWatchHasGone) {
    ManualMainQueue queue;
    FakeAudioDevices devices;
    int changes = 0;
    auto watch = std::make_unique<MicrophoneWatch>(queue, devices, [&] { ++changes; });
    devices.set(withMicrophone()); // posted, not yet run
    watch.reset();
    devices.set({});
    queue.runPending();
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace tovrin
