#pragma once

#include <functional>
#include <string>

namespace tovrin {

class AlertPresenter;
class Keychain;
class SettingsStore;
class Workspace;

// The launch-at-login entry as the General page reaches it; `system()` is the autostart file.
struct LoginItemControl {
    std::function<bool()> isAvailable;
    std::function<bool()> isEnabled;
    std::function<void(bool)> setEnabled; // throws the reason it failed

    static LoginItemControl system();
};

// The "Open at login" switch: it always ends showing the real state of the entry.
class LaunchAtLogin {
public:
    explicit LaunchAtLogin(LoginItemControl control);

    bool isOn() const { return m_on; }
    bool isAvailable() const;
    // The switch's tooltip: why it is disabled, else empty.
    std::string help() const;

    // Writes or removes the entry; a failure is logged as a warning and the switch shows the
    // state the entry is really in.
    void set(bool on);
    // Reads the entry again (the user may have changed it outside the window).
    void resync();

private:
    LoginItemControl m_control;
    bool m_on = false;
};

// The General page's actions on the settings file.
namespace GeneralSettings {

// Writes the current settings when no file exists yet, then opens the file in the
// application the user picked for it. Failures are silent.
void openSettingsFile(SettingsStore& store, Workspace& workspace);

// Asks first; on "Reset" saves the installed defaults as one write and removes the keyring
// items of the MCP servers the reset dropped, which nothing could reach again. True when it
// reset.
bool confirmReset(SettingsStore& store, AlertPresenter& alerts, Keychain* keychain);

} // namespace GeneralSettings
} // namespace tovrin
