#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// A device number; never 0, which stands for "no device".
using AudioDeviceID = std::uint32_t;

// One capture device as the sound server describes it.
struct AudioDeviceInfo {
    std::string uid;  // the server's stable name of the device
    std::string name; // the description people read
    AudioDeviceID id = 0;
    std::map<std::string, std::string> properties; // "device.bus", "device.form_factor", "device.api", ...

    bool operator==(const AudioDeviceInfo&) const = default;
};

// The devices at one moment, read in one go so the parts agree with each other.
struct AudioDeviceSnapshot {
    std::vector<AudioDeviceInfo> inputs;        // microphones, monitors left out, in discovery order
    std::optional<std::string> defaultInputUID; // the system's default input
    std::optional<std::string> systemAudioUID;  // the monitor of the default output: what the speakers play
};

// The sound server's device list. `snapshot` may be called from any thread and blocks briefly;
// `observeChanges` calls its handler on a backend thread whenever a device comes, goes or the
// default changes, until the connection is reset.
class AudioDevices {
public:
    virtual ~AudioDevices() = default;
    virtual AudioDeviceSnapshot snapshot() = 0;
    [[nodiscard]] virtual Connection observeChanges(std::function<void()> onChange) = 0;
};

} // namespace tovrin
