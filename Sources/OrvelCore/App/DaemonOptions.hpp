#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Capture/CaptureMode.hpp"
#include "OrvelCore/Dictation/InjectMode.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"

namespace tovrin {

// The options of the `run` command, handed to the daemon. A plain value with no defaults of
// its own: the `run` command supplies every field.
struct DaemonOptions {
    bool skipDoctor;                  // skip the environment checks at start-up (a desktop launch always does)
    bool debugHotkey;                 // the hotkey monitor logs every modifier change it sees
    bool dumpWav;                     // each dictation capture is also written to "last-capture.wav"
    bool noOverlay;                   // no recording indicator for dictation
    std::optional<std::string> model; // transcription model id chosen on the command line
    InjectMode injectMode;            // how dictated text reaches the focused application
    CaptureMode captureMode;          // how the dictation microphone is opened
    std::optional<HotkeyKey> hotkey;  // a single dictation key for this run, over the saved trigger

    friend bool operator==(const DaemonOptions&, const DaemonOptions&) = default;
};

} // namespace tovrin
