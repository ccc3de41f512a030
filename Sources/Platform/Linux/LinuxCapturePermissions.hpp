#pragma once

#include "OrvelCore/Platform/CapturePermissions.hpp"

namespace tovrin {

// X11 and PulseAudio ask nobody: the screen and the microphone are always granted.
class LinuxCapturePermissions final : public CapturePermissions {
public:
    PermissionStatus screenRecording() override { return PermissionStatus::authorized; }
    PermissionStatus microphone() override { return PermissionStatus::authorized; }
    bool requestScreenRecording() override { return true; }
    void requestMicrophone(std::function<void(bool granted)> completion) override {
        if (completion) completion(true);
    }
};

} // namespace tovrin
