#include "OrvelCore/Capture/MicrophoneWatch.hpp"

namespace tovrin {

MicrophoneWatch::MicrophoneWatch(MainQueue& queue, AudioDevices& devices, std::function<void()> onChange)
    : m_onChange(std::move(onChange)) {
    m_events = devices.observeChanges([&queue, replies = m_replies.pass(), pending = m_pending, this] {
        // One refresh stands for every event that arrives before it runs.
        if (pending->exchange(true)) return;
        replies.post(queue, [pending, this] {
            pending->store(false);
            if (m_onChange) m_onChange();
        });
    });
}

MicrophoneWatch::~MicrophoneWatch() {
    m_events.reset();
    m_replies.close();
}

} // namespace tovrin
