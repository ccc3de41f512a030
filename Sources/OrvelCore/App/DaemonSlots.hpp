#pragma once

#include <functional>

#include "OrvelCore/App/LateBound.hpp"
#include "OrvelCore/App/TerminateReply.hpp"
#include "OrvelCore/SettingsFile/RecordingSettings.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"

namespace tovrin {

// The daemon's handlers that call into the recording controller, which is made after them:
// each slot is filled once the controller exists. An empty slot means there is no recording
// controller in this build, and calling it does nothing (for `confirmQuit`, no objection).
struct DaemonSlots {
    using Done = std::function<void()>;

    LateBound<void(const RecordingSettings&)> recordingSettingsChanged;
    LateBound<void(const ShortcutSettings&)> shortcutsChanged;
    LateBound<void()> refreshRecordings;
    LateBound<void(const TeamSettings& old, const TeamSettings& updated)> teamSettingsChanged;
    LateBound<TerminateReply()> confirmQuit;
    // Asynchronous: each calls its completion once done. Callers test `isFilled` first.
    LateBound<void(Done done)> settleRecording;
    LateBound<void(Done done)> endRecordingForSignOut;
    LateBound<void()> accessChanged;
};

} // namespace tovrin
