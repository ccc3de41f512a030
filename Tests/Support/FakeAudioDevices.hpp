#pragma once

#include <mutex>

#include "OrvelCore/Platform/AudioDevices.hpp"

namespace tovrin {

// A device list the test sets.
class FakeAudioDevices final : public AudioDevices {
public:
    AudioDeviceSnapshot snapshot() override {
        std::lock_guard lock(m_mutex);
        ++m_snapshots;
        return m_snapshot;
    }
    // How often the list was asked for: each time is a round trip to a real sound server.
    int snapshotCount() const {
        std::lock_guard lock(m_mutex);
        return m_snapshots;
    }
    Connection observeChanges(std::function<void()> onChange) override {
        return m_changes.connect(std::move(onChange));
    }

    void set(AudioDeviceSnapshot snapshot) {
        {
            std::lock_guard lock(m_mutex);
            m_snapshot = std::move(snapshot);
        }
        m_changes.emit();
    }

    // A device whose properties make it the machine's own microphone.
    static AudioDeviceInfo builtIn(std::string uid, std::string name, AudioDeviceID id) {
        return {std::move(uid), std::move(name), id, {{"device.bus", "pci"}, {"device.form_factor", "internal"}}};
    }
    static AudioDeviceInfo usb(std::string uid, std::string name, AudioDeviceID id) {
        return {std::move(uid), std::move(name), id, {{"device.bus", "usb"}}};
    }

private:
    mutable std::mutex m_mutex;
    AudioDeviceSnapshot m_snapshot;
    int m_snapshots = 0;
    Signal<> m_changes;
};

} // namespace tovrin
