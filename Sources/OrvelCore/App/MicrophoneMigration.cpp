#include "OrvelCore/App/MicrophoneMigration.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

void migrateMicrophone(SettingsStore& store, const AudioDeviceSnapshot& devices,
                       const std::function<bool(const AudioDeviceInfo&)>& isPhone) {
    Settings settings = store.current();
    if (settings.recording.microphoneMigration >= 1) return;
    if (const auto& uid = settings.recording.microphoneID) {
        const auto found = std::find_if(devices.inputs.begin(), devices.inputs.end(),
                                        [&](const AudioDeviceInfo& device) { return device.uid == *uid; });
        if (found == devices.inputs.end()) return;
        if (isPhone(*found)) {
            Log::info("migration: microphone " + *uid + " is a phone; back to the system default");
            settings.recording.microphoneID.reset();
        }
    }
    settings.recording.microphoneMigration = 1;
    store.save(settings);
}

} // namespace tovrin
