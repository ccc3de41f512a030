#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/MicrophoneChoice.hpp"
#include "OrvelCore/Platform/AudioDevices.hpp"

namespace tovrin {

// The capture devices of the sound server, for choosing a microphone, the preferred
// dictation input and what this run learned about the microphones. Every member is safe
// from any thread; the device calls block briefly.
class InputDevice {
public:
    explicit InputDevice(AudioDevices& devices);

    // The input devices in discovery order, the current default among them.
    std::vector<MicrophoneChoice::Mic> microphones();

    // The device number of the device with that uid now; none when no device has it.
    std::optional<AudioDeviceID> deviceID(const std::string& uid);

    // The name of the device with that number; none when it is gone.
    std::optional<std::string> name(AudioDeviceID id);

    // The uid the dictation capture should open; none clears it (the system default).
    void setPreferredUID(std::optional<std::string> uid);
    std::optional<std::string> preferredUID() const;

    AudioDevices& devices() { return m_devices; }
    MicrophoneHealth& health() { return m_health; }

private:
    AudioDevices& m_devices;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_preferredUID;
    MicrophoneHealth m_health;
};

} // namespace tovrin
