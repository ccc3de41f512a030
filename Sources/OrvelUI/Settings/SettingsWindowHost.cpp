#include "OrvelUI/Settings/SettingsWindowHost.hpp"

#include "OrvelCore/Platform/GlobalShortcuts.hpp"
#include "OrvelUI/Settings/SettingsWindowView.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"

namespace tovrin {

SettingsWindowHost::SettingsWindowHost(SettingsStore& store, AccountStore& account, AlertPresenter& alerts,
                                       AppAccess* access, ShortcutStatus& status, GlobalShortcuts& shortcuts)
    : m_workspace(std::make_unique<QtWorkspace>())
    , m_keychain(std::make_unique<SecretServiceKeychain>()) {
    m_window = std::make_unique<SettingsWindow>(
        [this, &store, &account, &alerts, &status,
         &shortcuts](SettingsNavigation& navigation) -> std::unique_ptr<SettingsWindowSurface> {
            // The combination is grabbed and given back at once: only whether it can be had counts.
            auto trial = [&shortcuts](const KeyCombo& combo) {
                try {
                    return shortcuts.grab(combo, [] {}, [] {}) != nullptr;
                } catch (const GlobalShortcutError&) {
                    return false;
                }
            };
            return std::make_unique<SettingsWindowWidget>(SettingsViewServices{.store = store,
                                                                               .account = account,
                                                                               .alerts = &alerts,
                                                                               .workspace = m_workspace.get(),
                                                                               .keychain = m_keychain.get(),
                                                                               .shortcutStatus = &status,
                                                                               .trialGrab = trial},
                                                          navigation);
        },
        access);
}

SettingsWindowHost::~SettingsWindowHost() = default;

} // namespace tovrin
