#include "OrvelUI/Settings/SettingsWindowHost.hpp"

#include "OrvelCore/Platform/GlobalShortcuts.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "OrvelUI/Settings/SettingsWindowView.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"

namespace tovrin {

SettingsWindowHost::SettingsWindowHost(SettingsStore& store, AccountStore& account, AlertPresenter& alerts,
                                       AppAccess* access, ShortcutStatus& status, GlobalShortcuts& shortcuts,
                                       SettingsDictationHooks dictation)
    : m_workspace(std::make_unique<QtWorkspace>())
    , m_keychain(std::make_unique<SecretServiceKeychain>()) {
    m_window = std::make_unique<SettingsWindow>(
        [this, &store, &account, &alerts, &status, &shortcuts,
         dictation = std::move(dictation)](SettingsNavigation& navigation) -> std::unique_ptr<SettingsWindowSurface> {
            auto trial = trialGrab(shortcuts);
            return std::make_unique<SettingsWindowWidget>(SettingsViewServices{.store = store,
                                                                               .account = account,
                                                                               .alerts = &alerts,
                                                                               .workspace = m_workspace.get(),
                                                                               .keychain = m_keychain.get(),
                                                                               .shortcutStatus = &status,
                                                                               .trialGrab = trial,
                                                                               .modelLoad = dictation.loading,
                                                                               .isModelCached =
                                                                                   [](const TranscriptionModel& model) {
                                                                                       return WhisperTranscriber::isCached(model);
                                                                                   },
                                                                               .dictationAudioRemoved = dictation.audioRemoved},
                                                          navigation);
        },
        access);
}

SettingsWindowHost::~SettingsWindowHost() = default;

std::function<bool(const KeyCombo&)> SettingsWindowHost::trialGrab(GlobalShortcuts& shortcuts) {
    // Only whether the combination can be had counts.
    return [&shortcuts](const KeyCombo& combo) {
        try {
            return shortcuts.grab(combo, [] {}, [] {}) != nullptr;
        } catch (const GlobalShortcutError&) {
            return false;
        }
    };
}

} // namespace tovrin
