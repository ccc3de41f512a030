#include "OrvelUI/Settings/SettingsWindowHost.hpp"

#include "OrvelUI/Settings/SettingsWindowView.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"

namespace tovrin {

SettingsWindowHost::SettingsWindowHost(SettingsStore& store, AccountStore& account, AlertPresenter& alerts,
                                       AppAccess* access)
    : m_workspace(std::make_unique<QtWorkspace>())
    , m_keychain(std::make_unique<SecretServiceKeychain>()) {
    m_window = std::make_unique<SettingsWindow>(
        [this, &store, &account, &alerts](SettingsNavigation& navigation) -> std::unique_ptr<SettingsWindowSurface> {
            return std::make_unique<SettingsWindowWidget>(SettingsViewServices{.store = store,
                                                                               .account = account,
                                                                               .alerts = &alerts,
                                                                               .workspace = m_workspace.get(),
                                                                               .keychain = m_keychain.get()},
                                                          navigation);
        },
        access);
}

SettingsWindowHost::~SettingsWindowHost() = default;

} // namespace tovrin
