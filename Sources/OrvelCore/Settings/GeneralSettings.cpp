#include "OrvelCore/Settings/GeneralSettings.hpp"

#include <algorithm>
#include <exception>

#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/LoginItem.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"

namespace tovrin {

LoginItemControl LoginItemControl::system() {
    return {[] { return LoginItem::isAvailable(); }, [] { return LoginItem::isEnabled(); },
            [](bool on) { LoginItem::setEnabled(on); }};
}

LaunchAtLogin::LaunchAtLogin(LoginItemControl control)
    : m_control(std::move(control)) {
    resync();
}

bool LaunchAtLogin::isAvailable() const {
    return m_control.isAvailable && m_control.isAvailable();
}

std::string LaunchAtLogin::help() const {
    return isAvailable() ? std::string() : localized("Available when Tovrin runs from its installed copy");
}

void LaunchAtLogin::set(bool on) {
    try {
        if (m_control.setEnabled) m_control.setEnabled(on);
    } catch (const std::exception& error) {
        Log::warning(std::string("couldn't change launch at login: ") + error.what());
    }
    resync();
}

void LaunchAtLogin::resync() {
    m_on = m_control.isEnabled && m_control.isEnabled();
}

namespace GeneralSettings {

void openSettingsFile(SettingsStore& store, Workspace& workspace) {
    store.ensureFile();
    (void)workspace.openURL(fileURL(store.file()));
}

bool confirmReset(SettingsStore& store, AlertPresenter& alerts, Keychain* keychain) {
    const auto answer = alerts.present({.title = localized("Reset all settings?"),
                                        .text = localized("They go back to the values the app installs with."),
                                        .buttons = {localized("Reset"), localized("Cancel")}});
    if (answer != 0) return false;
    const auto dropped = store.current().integrations.mcpServers;
    const Settings defaults;
    store.save(defaults);
    // A failed save keeps the servers, and their secrets with them.
    if (!keychain || !(store.current() == defaults)) return true;
    for (const auto& server : dropped) {
        const bool kept = std::any_of(defaults.integrations.mcpServers.begin(), defaults.integrations.mcpServers.end(),
                                      [&](const MCPServerConfig& other) { return other.id == server.id; });
        if (!kept) MCPSecrets::removeAll(*keychain, server);
    }
    return true;
}

} // namespace GeneralSettings
} // namespace tovrin
