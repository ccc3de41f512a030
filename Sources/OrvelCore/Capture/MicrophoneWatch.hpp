#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/AudioDevices.hpp"

namespace tovrin {

// Follows the sound server's device events for the parts that show whether there is a
// microphone and which one it is. A burst of events (a card brings a source, a sink and a new
// default at once) becomes one call of `onChange` on the main queue, where the device list is
// read again; nothing is called once the watch has gone. Made and destroyed on the main
// thread; `queue` outlives it.
class MicrophoneWatch {
public:
    MicrophoneWatch(MainQueue& queue, AudioDevices& devices, std::function<void()> onChange);
    ~MicrophoneWatch();
    MicrophoneWatch(const MicrophoneWatch&) = delete;
    MicrophoneWatch& operator=(const MicrophoneWatch&) = delete;

private:
    std::function<void()> m_onChange;
    std::shared_ptr<std::atomic<bool>> m_pending = std::make_shared<std::atomic<bool>>(false);
    ReplyGate m_replies;
    Connection m_events; // last: no event reaches the rest once it goes
};

} // namespace tovrin
