#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/App/DaemonSlots.hpp"
#include "OrvelCore/SettingsFile/HistoryRetention.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"

namespace tovrin {

// Applies, while the application runs, the settings that long-lived objects hold: the
// dictation trigger and hands-free switch, the recording shortcuts, the dictation model, the
// recording and team sections, the history retention, the Dock choice, and a note about the
// language. Everything else is read from the store at each use. It compares the old and the
// new settings section by section, in a fixed order, and acts only on a difference. Main
// thread only.
class SettingsChangeHandler {
public:
    // The names of a trigger: as written in log lines and settings ("right-control", "chord
    // …", "combo …") and as shown to people ("Right Ctrl").
    struct TriggerNames {
        std::string settingName;
        std::string displayName;
    };

    // What the handler acts on. Empty members stand for parts this build does not have.
    struct Targets {
        std::optional<HotkeyKey> hotkeyOption; // --hotkey: the saved trigger does not apply this run
        std::function<TriggerNames(const HotkeySettings&)> triggerNames;
        // Gives the monitor, the menu bar and the indicator the trigger of the section.
        std::function<void(const HotkeySettings&)> applyTrigger;
        // Sets the monitor's hands-free switch and the menu state's.
        std::function<void(bool handsFree)> setHandsFree;
        std::function<void(const std::optional<std::string>& modelID)> selectModel;
        std::function<void(const std::optional<std::string>& microphoneID)> setPreferredMicrophone;
        // Erases the history (`off`) or prunes it to the new window.
        std::function<void(HistoryRetention retention)> applyRetention;
        std::function<void(bool show)> applyDock;
        DaemonSlots recordingSlots;
    };

    explicit SettingsChangeHandler(Targets targets);

    void operator()(const Settings& old, const Settings& updated) const;

    // Whether two hotkey sections start dictation the same way: the combination when one is
    // saved, else the chord, else the single key.
    static bool sameTrigger(const HotkeySettings& a, const HotkeySettings& b);

private:
    void hotkeyChanged(const HotkeySettings& old, const HotkeySettings& updated) const;

    Targets m_targets;
};

} // namespace tovrin
