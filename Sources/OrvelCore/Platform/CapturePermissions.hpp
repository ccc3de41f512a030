#pragma once

#include <functional>

namespace tovrin {

enum class PermissionStatus { notDetermined, denied, authorized };

// Whether the system lets the program record the screen and the microphone. On X11 and
// PulseAudio nothing is asked and both are granted; the seam stays so that a portal-based
// backend can refuse. Members may be called from any thread; a request's completion runs on
// an unspecified thread.
class CapturePermissions {
public:
    virtual ~CapturePermissions() = default;
    virtual PermissionStatus screenRecording() = 0;
    virtual PermissionStatus microphone() = 0;
    // Shows the system's question when it has one; answers whether access is granted now.
    virtual bool requestScreenRecording() = 0;
    virtual void requestMicrophone(std::function<void(bool granted)> completion) = 0;
};

} // namespace tovrin
