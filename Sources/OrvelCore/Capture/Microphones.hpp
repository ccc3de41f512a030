#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/InputDevice.hpp"

namespace tovrin {

// The microphone list of the menus.
namespace Microphones {

struct Device {
    std::string id; // the device's uid
    std::string name;
    bool operator==(const Device&) const = default;
};

// The microphones in discovery order.
std::vector<Device> devices(InputDevice& inputs);

// The saved id when the list still holds it, else none.
std::optional<std::string> knownUID(const std::optional<std::string>& saved, const std::vector<Device>& devices);

// The name of the microphone a recording that follows the system default would use now.
std::optional<std::string> defaultName(InputDevice& inputs);

} // namespace Microphones
} // namespace tovrin
