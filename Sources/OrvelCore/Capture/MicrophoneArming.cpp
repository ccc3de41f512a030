#include "OrvelCore/Capture/MicrophoneArming.hpp"

namespace tovrin::MicrophoneArming {

namespace {
std::string property(const AudioDeviceInfo& device, const std::string& key) {
    const auto found = device.properties.find(key);
    return found == device.properties.end() ? std::string() : found->second;
}
} // namespace

Kind kind(const AudioDeviceInfo& device) {
    const std::string bus = property(device, "device.bus");
    const std::string api = property(device, "device.api");
    const std::string deviceClass = property(device, "device.class");
    const std::string formFactor = property(device, "device.form_factor");

    if (bus == "bluetooth" || api == "bluez") return Kind::wireless;
    // A source made from other sources (remapped, echo-cancelled, combined).
    if (deviceClass == "filter") return Kind::composite;
    if (deviceClass == "abstract" || deviceClass == "monitor") return Kind::other;
    if (formFactor == "internal") return Kind::builtIn;
    if (bus == "usb" || bus == "firewire" || bus == "thunderbolt") return Kind::wired;
    // The sound chip on the main board: the machine's own microphone or its jack.
    if (bus == "pci" || bus == "isa" || bus == "platform") return Kind::builtIn;
    return Kind::other;
}

} // namespace tovrin::MicrophoneArming
