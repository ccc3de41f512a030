#pragma once

namespace tovrin {

// The dictation key's state as the menu bar shows it. The hotkey monitor sets the first
// three; the daemon sets the others next to them.
enum class HotkeyHealth {
    ok,                   // the key watcher is running
    secureInputActive,    // the watcher is off while another program keeps keys to itself
    tapDisabled,          // the watcher is off for another reason
    accessibilityMissing, // no access to the keyboard yet
    modelLoading,         // the speech model is still loading
    modelFailed,          // the speech model failed to load
};

} // namespace tovrin
