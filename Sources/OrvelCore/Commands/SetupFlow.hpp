#pragma once

#include <functional>
#include <iosfwd>

#include "OrvelCore/Platform/DesktopFacilities.hpp"

namespace tovrin {

// `tovrin setup`: walks a terminal user through what dictation needs of the desktop. On
// Linux nothing is granted to a program: the keyboard is watched and typed through the X11
// display's XInput2 and XTest extensions, and the microphone comes from the sound server. The
// walkthrough checks both, says what to do when one is missing, and moves speech models left
// in the former download folder on the way.
namespace SetupFlow {

struct Inputs {
    DesktopFacilities& facilities;
    std::function<void(std::ostream& out)> migrateModels;
};

// Returns when both are in place (or the microphone state is unclear); throws SilentExit(1)
// after explaining what is missing.
void run(const Inputs& inputs, std::ostream& out);

void keyboardStep(DesktopFacilities& facilities, std::ostream& out);
void microphoneStep(DesktopFacilities& facilities, std::ostream& out);

} // namespace SetupFlow
} // namespace tovrin
