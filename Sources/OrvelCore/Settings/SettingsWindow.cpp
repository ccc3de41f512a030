#include "OrvelCore/Settings/SettingsWindow.hpp"

#include "OrvelCore/Account/AccountPopover.hpp"
#include "OrvelCore/Account/AppAccess.hpp"

namespace tovrin {

SettingsWindow::SettingsWindow(MakeSurface makeSurface, AppAccess* access, bool preview)
    : m_makeSurface(std::move(makeSurface))
    , m_access(access) {
    if (!preview) m_accountRequests = openAccountSettingsRequests().connect([this] { show(SettingsTab::account); });
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::show() {
    // The gate refreshes the account access and shows the sign-in window when it refuses.
    if (m_access && !m_access->requestAccess()) return;
    if (!m_surface) m_surface = m_makeSurface(m_navigation);
    if (m_surface) m_surface->present();
}

void SettingsWindow::show(SettingsTab tab) {
    m_navigation.setTab(tab);
    show();
}

} // namespace tovrin
