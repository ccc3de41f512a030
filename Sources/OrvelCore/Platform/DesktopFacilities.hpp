#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// What the desktop session offers the program, as the doctor and the start-up checks look at
// it: the X11 display with the extensions that watch the dictation key (XInput2) and type
// text (XTest), the accessibility bus that tells the focused field, the sound server with its
// microphones, the Secret Service that keeps secrets, and the tray host that shows the
// program's icon. Each answer is a fresh look;
// nothing is kept. Any thread; each call may block briefly while it asks.
class DesktopFacilities {
public:
    struct Display {
        bool reachable = false;
        bool xinput2 = false;
        bool xtest = false;
        bool fnKey = false; // the keyboard map has an Fn key
    };

    struct Sound {
        bool reachable = false;
        std::vector<std::string> microphones; // input devices, not monitors of outputs
    };

    virtual ~DesktopFacilities() = default;

    virtual Display display() = 0;
    virtual bool accessibilityBus() = 0;
    virtual Sound sound() = 0;
    virtual bool secretService() = 0;
    // A tray host is registered with the desktop's StatusNotifierWatcher, so a tray icon is seen.
    virtual bool trayHost() = 0;
};

} // namespace tovrin
