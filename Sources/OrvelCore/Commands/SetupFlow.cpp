#include "OrvelCore/Commands/SetupFlow.hpp"

#include <ostream>

#include "OrvelCore/Foundation/SilentExit.hpp"

namespace tovrin::SetupFlow {

void run(const Inputs& inputs, std::ostream& out) {
    out << "tovrin setup\n"
           "============\n"
           "\n"
           "Tovrin needs two things from your desktop:\n"
           "  1. Keyboard access — to detect the dictation key globally and type text at the cursor.\n"
           "  2. A microphone — to record audio while you hold the key.\n"
           "\n"
           "Both come from your X11 session and your sound server (PulseAudio, or PipeWire with\n"
           "pipewire-pulse); nothing has to be granted, so this only checks that they are there.\n"
           "\n"
        << std::flush;
    if (inputs.migrateModels) inputs.migrateModels(out);
    keyboardStep(inputs.facilities, out);
    out << "\n";
    microphoneStep(inputs.facilities, out);
    out << "\n✓ all set. Run `tovrin` to start the daemon.\n" << std::flush;
}

void keyboardStep(DesktopFacilities& facilities, std::ostream& out) {
    const auto display = facilities.display();
    if (display.reachable && display.xinput2 && display.xtest) {
        out << "✓ keyboard access available (X11 with XInput2 and XTest)\n" << std::flush;
        return;
    }
    if (!display.reachable) {
        out << "✗ no X11 display — DISPLAY does not name a display this session can open.\n"
               "  1. Run tovrin inside your desktop session (Xorg, or XWayland under Wayland).\n"
               "  2. Re-run `tovrin setup` from a terminal of that session.\n"
            << std::flush;
    } else {
        out << "✗ the X11 display lacks "
            << (!display.xinput2 && !display.xtest ? "XInput2 and XTest"
                : !display.xinput2                 ? "XInput2"
                                                   : "XTest")
            << ".\n"
               "  Use an X server with the XInputExtension and XTEST extensions (Xorg and XWayland have both),\n"
               "  then re-run `tovrin setup`.\n"
            << std::flush;
    }
    throw SilentExit(1);
}

void microphoneStep(DesktopFacilities& facilities, std::ostream& out) {
    const auto sound = facilities.sound();
    if (!sound.reachable) {
        out << "✗ no sound server answers — Tovrin records through PulseAudio.\n"
               "  start PulseAudio (or PipeWire with pipewire-pulse), then re-run `tovrin setup`.\n"
            << std::flush;
        throw SilentExit(1);
    }
    if (sound.microphones.empty()) {
        out << "? no microphone found — connect one and pick it in the sound settings\n" << std::flush;
        return;
    }
    out << "✓ microphone available (" << sound.microphones.front() << ")\n" << std::flush;
}

} // namespace tovrin::SetupFlow
