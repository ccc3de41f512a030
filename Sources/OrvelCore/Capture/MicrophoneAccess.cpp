#include "OrvelCore/Capture/MicrophoneAccess.hpp"

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

MicrophoneAccess::MicrophoneAccess(CapturePermissions& permissions)
    : m_permissions(permissions) {}

bool MicrophoneAccess::isAuthorized() {
    return m_permissions.microphone() == PermissionStatus::authorized;
}

void MicrophoneAccess::requestIfUndetermined(std::function<void(bool granted)> completion) {
    const PermissionStatus status = m_permissions.microphone();
    if (status != PermissionStatus::notDetermined) {
        if (completion) completion(status == PermissionStatus::authorized);
        return;
    }
    Log::info("requesting microphone access");
    m_permissions.requestMicrophone([completion = std::move(completion)](bool granted) {
        if (completion) completion(granted);
    });
}

} // namespace tovrin
