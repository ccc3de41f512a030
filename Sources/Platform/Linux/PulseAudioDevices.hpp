#pragma once

#include "OrvelCore/Platform/AudioDevices.hpp"
#include "Platform/Linux/PulseConnection.hpp"

namespace tovrin {

// The sound server's capture devices: its sources without the monitors, numbered by source
// index + 1; the system audio is the monitor of the default sink. Change notices run on the
// sound server's event thread and must not ask for a snapshot there.
class PulseAudioDevices final : public AudioDevices {
public:
    explicit PulseAudioDevices(PulseConnection& connection);

    AudioDeviceSnapshot snapshot() override;
    Connection observeChanges(std::function<void()> onChange) override;

private:
    PulseConnection& m_connection;
};

} // namespace tovrin
