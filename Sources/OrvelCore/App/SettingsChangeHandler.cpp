#include "OrvelCore/App/SettingsChangeHandler.hpp"

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

SettingsChangeHandler::SettingsChangeHandler(Targets targets)
    : m_targets(std::move(targets)) {}

bool SettingsChangeHandler::sameTrigger(const HotkeySettings& a, const HotkeySettings& b) {
    if (a.combo || b.combo) return a.combo == b.combo;
    if (a.chord || b.chord) return a.chord == b.chord;
    return a.key == b.key;
}

void SettingsChangeHandler::hotkeyChanged(const HotkeySettings& old, const HotkeySettings& updated) const {
    const auto names = [this](const HotkeySettings& section) {
        return m_targets.triggerNames ? m_targets.triggerNames(section) : TriggerNames{};
    };
    if (m_targets.hotkeyOption) {
        Log::info("hotkey: " + names(updated).settingName + " saved; --hotkey " +
                  std::string(rawValue(*m_targets.hotkeyOption)) + " stays in effect for this run");
        return;
    }
    if (m_targets.applyTrigger) m_targets.applyTrigger(updated);
    if (!sameTrigger(old, updated)) {
        const auto text = names(updated);
        Log::info("hotkey: " + text.settingName + "; hold " + text.displayName + " to dictate");
    }
}

void SettingsChangeHandler::operator()(const Settings& old, const Settings& updated) const {
    if (old.hotkey != updated.hotkey) hotkeyChanged(old.hotkey, updated.hotkey);
    if (old.hotkey.handsFree != updated.hotkey.handsFree && m_targets.setHandsFree)
        m_targets.setHandsFree(updated.hotkey.handsFree);
    if (old.shortcuts != updated.shortcuts) m_targets.recordingSlots.shortcutsChanged(updated.shortcuts);
    if (old.model.id != updated.model.id && m_targets.selectModel) m_targets.selectModel(updated.model.id);
    if (old.recording != updated.recording) {
        // The input is switched before the recording controller hears of the change.
        if (old.recording.microphoneID != updated.recording.microphoneID && m_targets.setPreferredMicrophone)
            m_targets.setPreferredMicrophone(updated.recording.microphoneID);
        m_targets.recordingSlots.recordingSettingsChanged(updated.recording);
    }
    if (old.team != updated.team) m_targets.recordingSlots.teamSettingsChanged(old.team, updated.team);
    if (old.dictation.history != updated.dictation.history) {
        if (m_targets.applyRetention) m_targets.applyRetention(updated.dictation.history);
        Log::info("dictation history: " + std::string(rawValue(updated.dictation.history)));
    }
    if (old.dock.show != updated.dock.show && m_targets.applyDock) m_targets.applyDock(updated.dock.show);
    if (old.language.code != updated.language.code || old.language.spoken != updated.language.spoken)
        Log::info("language: " + updated.language.code.value_or("automatic") + "; applies at next press");
}

} // namespace tovrin
