#pragma once

#include <chrono>

#include "OrvelCore/Platform/DesktopFacilities.hpp"

namespace tovrin {

// The desktop session as Xlib, libpulse and the session bus report it. Each question opens
// its own short-lived connection and closes it again; a sound server that does not answer
// within `soundTimeout` counts as unreachable.
class LinuxDesktopFacilities final : public DesktopFacilities {
public:
    std::chrono::milliseconds soundTimeout{3000};

    Display display() override;
    bool accessibilityBus() override;
    Sound sound() override;
    bool secretService() override;
    bool trayHost() override;
};

} // namespace tovrin
