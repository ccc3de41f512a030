#include "OrvelCore/App/DockController.hpp"

namespace tovrin {

DockController::DockController(const SettingsStore& store, bool isApp)
    : m_isApp(isApp) {
    apply(store.current().dock.show);
}

DockController::ActivationPolicy DockController::wantedPolicy(bool show, bool isApp) {
    return show && isApp ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

void DockController::apply(bool show) {
    m_policy = wantedPolicy(show, m_isApp);
}

DockController::LaunchAction DockController::launchAction(bool isApp, bool atLogin, bool forURL, bool hasVisibleWindow,
                                                          bool canOpenRecordings) {
    if (!isApp || forURL) return LaunchAction::none;
    if (atLogin) return hasVisibleWindow ? LaunchAction::none : LaunchAction::hide;
    if (hasVisibleWindow) return LaunchAction::none;
    return canOpenRecordings ? LaunchAction::openApp : LaunchAction::settings;
}

DockController::LaunchAction DockController::reopenAction(bool hasVisibleWindows, bool canOpenRecordings) {
    if (hasVisibleWindows) return LaunchAction::none;
    return canOpenRecordings ? LaunchAction::openApp : LaunchAction::settings;
}

TerminateReply DockController::applicationShouldTerminate() const {
    return shouldTerminate ? shouldTerminate() : TerminateReply::now;
}

} // namespace tovrin
