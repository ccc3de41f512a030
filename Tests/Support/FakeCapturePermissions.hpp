#pragma once

#include <atomic>

#include "OrvelCore/Platform/CapturePermissions.hpp"

namespace tovrin {

// Permissions the test sets; a request answers at once on the caller's thread.
class FakeCapturePermissions final : public CapturePermissions {
public:
    PermissionStatus screenRecording() override { return screen; }
    PermissionStatus microphone() override { return mic; }
    bool requestScreenRecording() override {
        ++screenRequests;
        return screen == PermissionStatus::authorized;
    }
    void requestMicrophone(std::function<void(bool)> completion) override {
        ++microphoneRequests;
        if (mic == PermissionStatus::notDetermined) mic = answer;
        completion(mic == PermissionStatus::authorized);
    }

    std::atomic<PermissionStatus> screen = PermissionStatus::authorized;
    std::atomic<PermissionStatus> mic = PermissionStatus::authorized;
    PermissionStatus answer = PermissionStatus::authorized; // what a request decides
    std::atomic<int> screenRequests = 0;
    std::atomic<int> microphoneRequests = 0;
};

} // namespace tovrin
