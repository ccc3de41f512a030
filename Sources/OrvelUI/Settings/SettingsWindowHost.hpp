#pragma once

#include <memory>

#include "OrvelCore/Settings/SettingsWindow.hpp"

namespace tovrin {

class AccountStore;
class AlertPresenter;
class AppAccess;
class GlobalShortcuts;
class ShortcutStatus;
class Keychain;
class SettingsStore;
class Workspace;

// The application's settings window with what its pages need on this desktop: the desktop's
// workspace for files and links and the keyring for the secrets a reset drops. Made once by
// the daemon. Main thread only.
class SettingsWindowHost {
public:
    // `access` is the account gate; none opens without it (a command-line run).
    // `shortcuts` makes the trial grab of a new recording shortcut.
    SettingsWindowHost(SettingsStore& store, AccountStore& account, AlertPresenter& alerts, AppAccess* access,
                       ShortcutStatus& status, GlobalShortcuts& shortcuts);
    ~SettingsWindowHost();

    SettingsWindow& window() { return *m_window; }

private:
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<Keychain> m_keychain;
    std::unique_ptr<SettingsWindow> m_window;
};

} // namespace tovrin
