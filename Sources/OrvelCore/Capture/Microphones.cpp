#include "OrvelCore/Capture/Microphones.hpp"

#include <algorithm>

namespace tovrin::Microphones {

std::vector<Device> devices(InputDevice& inputs) {
    std::vector<Device> list;
    for (const MicrophoneChoice::Mic& mic : inputs.microphones())
        list.push_back({mic.uid, mic.name});
    return list;
}

std::optional<std::string> knownUID(const std::optional<std::string>& saved, const std::vector<Device>& devices) {
    if (!saved) return std::nullopt;
    const bool listed =
        std::any_of(devices.begin(), devices.end(), [&](const Device& device) { return device.id == *saved; });
    return listed ? saved : std::nullopt;
}

std::optional<std::string> defaultName(InputDevice& inputs) {
    const auto pick =
        MicrophoneChoice::pick(std::nullopt, inputs.microphones(), MicrophoneChoice::Mode::recording, inputs.health());
    if (!pick) return std::nullopt;
    return pick->name;
}

} // namespace tovrin::Microphones
