#pragma once

#include "OrvelCore/Platform/DesktopFacilities.hpp"

namespace tovrin {

// A desktop whose every answer the test sets; by default everything is there.
class FakeDesktopFacilities final : public DesktopFacilities {
public:
    Display displayAnswer{.reachable = true, .xinput2 = true, .xtest = true, .fnKey = false};
    bool accessibilityBusAnswer = true;
    Sound soundAnswer{.reachable = true, .microphones = {"ci_mic"}};
    bool secretServiceAnswer = true;
    bool trayHostAnswer = true;

    Display display() override { return displayAnswer; }
    bool accessibilityBus() override { return accessibilityBusAnswer; }
    Sound sound() override { return soundAnswer; }
    bool secretService() override { return secretServiceAnswer; }
    bool trayHost() override { return trayHostAnswer; }
};

} // namespace tovrin
