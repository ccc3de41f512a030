#pragma once

#include <functional>

#include "OrvelCore/Platform/AudioDevices.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {

// The one-time move of a saved microphone that is a phone used as a microphone back to the
// system default. A saved microphone that is not connected now leaves the move for the next
// launch. `isPhone` tells whether a device is a phone (MicrophoneArming::kind gives `continuity`).
void migrateMicrophone(SettingsStore& store, const AudioDeviceSnapshot& devices,
                       const std::function<bool(const AudioDeviceInfo&)>& isPhone);

} // namespace tovrin
