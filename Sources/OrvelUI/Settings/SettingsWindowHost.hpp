#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Settings/SettingsWindow.hpp"

namespace tovrin {

class AccountStore;
class AlertPresenter;
class AppAccess;
class GlobalShortcuts;
class ShortcutStatus;
class Keychain;
struct KeyCombo;
class ModelLoadStatus;
class SettingsStore;
class Workspace;

// What the Dictation page shows and tells: the dictation model's load state, and who hears
// that kept audio was deleted.
struct SettingsDictationHooks {
    ModelLoadStatus* loading = nullptr;
    std::function<void()> audioRemoved;
};

// The application's settings window with what its pages need on this desktop: the desktop's
// workspace for files and links and the keyring for the secrets a reset drops. Made once by
// the daemon. Main thread only.
class SettingsWindowHost {
public:
    // `access` is the account gate; none opens without it (a command-line run).
    // `shortcuts` makes the trial grab of a new recording shortcut.
    SettingsWindowHost(SettingsStore& store, AccountStore& account, AlertPresenter& alerts, AppAccess* access,
                       ShortcutStatus& status, GlobalShortcuts& shortcuts, SettingsDictationHooks dictation = {});
    ~SettingsWindowHost();

    // Grabs the combination and gives it back at once: false when another application holds it.
    static std::function<bool(const KeyCombo&)> trialGrab(GlobalShortcuts& shortcuts);

    SettingsWindow& window() { return *m_window; }

private:
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<Keychain> m_keychain;
    std::unique_ptr<SettingsWindow> m_window;
};

} // namespace tovrin
