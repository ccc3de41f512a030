#pragma once

#include "OrvelCore/App/DaemonOptions.hpp"

namespace tovrin {

// The one entry into the long-lived application, on both roads (the desktop launch and
// `tovrin run` from a terminal): loads the settings, chooses the transcription model, runs the
// start-up checks, makes the transcriber, then starts every long-lived part in order and runs
// the Qt event loop until the application quits.
struct Daemon {
    // Main thread only. Throws the StartupFailure of the start-up checks before anything is
    // made. Ends the process with the event loop's exit status when the application has quit.
    static void run(const DaemonOptions& options);

    // Whether the Qt platform can show windows here: an offscreen or other platform chosen by
    // QT_QPA_PLATFORM, or an X11 display that opens (without one Qt's xcb platform would abort).
    static bool canShowWindows();
};

} // namespace tovrin
