#pragma once

#include <functional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// Which recording shortcuts another application holds, and whether the settings window is
// recording a new shortcut (a shortcut pressed meanwhile goes to `heard` instead of its
// action). One instance, made by the composition root. Main thread only.
class ShortcutStatus {
public:
    void publish() { changed.emit(); }

    // Set through `setCapturing`, which tells `onCapturingChange` of each change.
    bool capturing = false;
    void setCapturing(bool value) {
        if (value == capturing) return;
        capturing = value;
        if (onCapturingChange) onCapturingChange(value);
        publish();
    }
    // Told when capturing starts and ends (the dictation key pauses meanwhile).
    std::function<void(bool)> onCapturingChange;
    // Installed by the control that captures: stops it. A control that starts capturing calls
    // it first, so one control captures at a time; the settings window calls it on closing.
    std::function<void()> stopListening;
    std::function<void(const KeyCombo&)> heard;
    bool recordTaken = false;
    bool audioTaken = false;
    bool pickTaken = false;
    bool dictateTaken = false;

    Signal<> changed;
};

} // namespace tovrin
