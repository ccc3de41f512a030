#pragma once

#include <string>
#include <string_view>
#include <vector>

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

    // Between a title's words and the shortcut it shows.
    static constexpr std::string_view shortcutSeparator = "  ";
    // The title's words, and the shortcut it shows (empty when none).
    std::string words() const { return title.substr(0, title.find(shortcutSeparator)); }
    std::string shortcut() const {
        const auto at = title.find(shortcutSeparator);
        return at == std::string::npos ? std::string() : title.substr(at + shortcutSeparator.size());
    }
};

// Which recording shortcuts another application holds, so that they are not registered here
// (the flags of the shared shortcut status).
struct TakenShortcuts {
    bool recordTaken = false;
    bool pickTaken = false;
    bool audioTaken = false;
};

// `hotkey` names the dictation trigger.
std::vector<RecordMenuItem> recordMenuItems(const ShortcutSettings& shortcuts, const TakenShortcuts& status,
                                            const std::string& hotkey);

} // namespace tovrin
