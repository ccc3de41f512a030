#pragma once

namespace tovrin {

// What the program can do to help the user grant a permission it lacks.
//
// Linux has no privacy panes for these: PulseAudio lets every program of the user record,
// and X11 lets every client read the screen. What stands in for "not allowed" is a muted or
// missing microphone, which the desktop's sound settings fix; a screen cannot be refused.
struct Permissions {
    enum class Step { openMicrophoneSettings, openScreenRecordingSettings };

    // Returns at once. `openMicrophoneSettings` opens the desktop's sound settings at the
    // input devices (GNOME Settings, else PulseAudio Volume Control) when one is installed;
    // `openScreenRecordingSettings` does nothing, since there is no such setting.
    static void perform(Step step);
};

} // namespace tovrin
