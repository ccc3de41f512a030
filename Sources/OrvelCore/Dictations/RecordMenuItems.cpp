#include "OrvelCore/Dictations/RecordMenuItems.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

std::string withShortcut(std::string title, const KeyCombo& combo) {
    return title + std::string(RecordMenuItem::shortcutSeparator) + combo.display();
}

} // namespace

std::vector<RecordMenuItem> recordMenuItems(const ShortcutSettings& shortcuts, const TakenShortcuts& status,
                                            const std::string& hotkey) {
    using Action = RecordMenuItem::Action;
    std::string screen = localized("Record Screen");
    if (!status.recordTaken) screen = withShortcut(screen, shortcuts.record);
    std::string pick = localized("Record App or Window…");
    if (!status.pickTaken) pick = withShortcut(pick, ShortcutSettings::pickShortcut);
    std::string audio = localized("Record Audio");
    if (shortcuts.recordAudio && !status.audioTaken) audio = withShortcut(audio, *shortcuts.recordAudio);
    return {
        {std::move(screen), Action::screen},
        {std::move(pick), Action::record},
        {std::move(audio), Action::audio},
        {localizedFormat("Dictate: Hold %@…", {hotkey}), Action::dictate, true},
    };
}

} // namespace tovrin
