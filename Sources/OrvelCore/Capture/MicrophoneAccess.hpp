#pragma once

#include <functional>

#include "OrvelCore/Platform/CapturePermissions.hpp"

namespace tovrin {

// Asking for the microphone. Safe from any thread; the completion runs on the thread the
// permission layer answers on.
class MicrophoneAccess {
public:
    explicit MicrophoneAccess(CapturePermissions& permissions);

    bool isAuthorized();

    // Asks for access when nobody has decided yet; otherwise answers the current state at once.
    void requestIfUndetermined(std::function<void(bool granted)> completion = {});

private:
    CapturePermissions& m_permissions;
};

} // namespace tovrin
