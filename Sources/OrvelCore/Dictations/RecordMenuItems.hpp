#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

namespace tovrin {

// The menu beside the record button of the recordings window: the other ways to record,
// each with the shortcut that does the same from anywhere while that shortcut is really
// registered here, and the hint on how to dictate.
struct RecordMenuItem {
    enum class Action { screen, record, audio, dictate };
    std::string title;
    Action action;
    bool separatorBefore = false;
    bool operator==(const RecordMenuItem&) const = default;
};

// `hotkey` names the dictation trigger.
std::vector<RecordMenuItem> recordMenuItems(const ShortcutSettings& shortcuts, const ShortcutStatus& status,
                                            const std::string& hotkey);

} // namespace tovrin
