#include "OrvelCore/Capture/InputDevice.hpp"

namespace tovrin {

InputDevice::InputDevice(AudioDevices& devices)
    : m_devices(devices) {}

std::vector<MicrophoneChoice::Mic> InputDevice::microphones() {
    const AudioDeviceSnapshot snapshot = m_devices.snapshot();
    std::vector<MicrophoneChoice::Mic> mics;
    mics.reserve(snapshot.inputs.size());
    for (const AudioDeviceInfo& device : snapshot.inputs) {
        mics.push_back({.uid = device.uid,
                        .name = device.name,
                        .id = device.id,
                        .kind = MicrophoneArming::kind(device),
                        .isDefault = snapshot.defaultInputUID == device.uid});
    }
    return mics;
}

std::optional<AudioDeviceID> InputDevice::deviceID(const std::string& uid) {
    for (const AudioDeviceInfo& device : m_devices.snapshot().inputs) {
        if (device.uid == uid) return device.id;
    }
    return std::nullopt;
}

std::optional<std::string> InputDevice::name(AudioDeviceID id) {
    if (id == 0) return std::nullopt;
    for (const AudioDeviceInfo& device : m_devices.snapshot().inputs) {
        if (device.id == id) return device.name;
    }
    return std::nullopt;
}

void InputDevice::setPreferredUID(std::optional<std::string> uid) {
    std::lock_guard lock(m_mutex);
    m_preferredUID = std::move(uid);
}

std::optional<std::string> InputDevice::preferredUID() const {
    std::lock_guard lock(m_mutex);
    return m_preferredUID;
}

} // namespace tovrin
