#include "OrvelUI/Onboarding/OnboardingWindow.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include <memory>
#include <optional>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/MenuBar/MenuAction.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"
#include "OrvelUI/Onboarding/OnboardingView.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

using Services = OnboardingWindow::Services;

struct Installed {
    OnboardingWindow::Services services;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<QWidget> window;
};

std::optional<Installed>& installed() {
    static std::optional<Installed> state;
    return state;
}

// What the tray names as missing: keyboard access first, which the dictation key needs before anything.
std::optional<MenuBarController::MissingPermission> missingPermission(const OnboardingPermissions& permissions) {
    if (!permissions.accessibility) return MenuBarController::MissingPermission::keyboardAccess;
    if (!permissions.microphone) return MenuBarController::MissingPermission::microphone;
    return std::nullopt;
}

OnboardingPermissions currentPermissions(const OnboardingWindow::Services& services) {
    return services.permissions ? services.permissions() : OnboardingPermissions{};
}

void tellTray(const OnboardingWindow::Services& services, const OnboardingPermissions& permissions) {
    services.menuBar.missingPermission = missingPermission(permissions);
    services.menuBar.updateAlert();
}

void finish(Installed& state) {
    Services& services = state.services;
    services.store.save(state.model->finished(services.store.current()));
    tellTray(services, currentPermissions(services));
    if (state.window) state.window->hide();
    services.menuBar.perform(MenuAction(MenuAction::Kind::openApp));
}

// Makes the window on first use; none without installed services or a widget application.
QWidget* made() {
    auto& state = installed();
    if (!state) return nullptr;
    if (state->window) return state->window.get();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;

    Services& services = state->services;
    state->model = std::make_unique<OnboardingModel>(services.store.current(), SpokenLanguage::preferredCodes(),
                                                     currentPermissions(services));
    OnboardingView::Options options;
    options.opensAtLogin = services.opensAtLogin && services.opensAtLogin();
    options.shortcutStatus = services.shortcutStatus;
    options.trialGrab = services.trialGrab;
    options.modelStatus = services.modelStatus;
    auto* view = new OnboardingView(*state->model, services.store, services.account, services.allowsCapture, options);
    view->setWindowTitle(localizedText("Welcome to Tovrin"));
    view->resize(420, 688);
    view->setMinimumSize(420, 508);
    view->onFinish = [] {
        if (auto& current = installed()) finish(*current);
    };
    view->onOpenSoundSettings = services.openSoundSettings;
    view->onOpenAtLoginChanged = services.setOpensAtLogin;
    // Escape and Ctrl+W close it, as every window of the application.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(keys, view);
        QObject::connect(shortcut, &QShortcut::activated, view, [view] { view->close(); });
    }
    state->window.reset(view);
    return view;
}

void raise(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void OnboardingWindow::install(Services services) {
    uninstall();
    installed().emplace(Installed{std::move(services), nullptr, nullptr});
    installed()->services.menuBar.onGrantPermissions = [] {
        auto& state = installed();
        if (!state || !made()) return;
        state->model->setPermissions(currentPermissions(state->services));
        state->model->setStep(OnboardingStep::setup);
        raise(state->window.get());
    };
}

void OnboardingWindow::uninstall() {
    auto& state = installed();
    if (!state) return;
    state->services.menuBar.onGrantPermissions = nullptr;
    state->window.reset();
    state->model.reset();
    state.reset();
}

void OnboardingWindow::show() {
    auto& state = installed();
    QWidget* window = made();
    if (!window) {
        Log::info("onboarding: no first-run window can be shown here");
        return;
    }
    state->model->setPermissions(currentPermissions(state->services));
    state->model->requestAccountStep();
    if (state->services.allowsCapture) state->model->accessChanged(state->services.allowsCapture());
    raise(window);
}

void OnboardingWindow::present() {
    if (QWidget* window = made()) raise(window);
}

void OnboardingWindow::showIfNeeded(SettingsStore& store, MenuBarController& menuBar) {
    auto& state = installed();
    const OnboardingPermissions permissions = state ? currentPermissions(state->services) : OnboardingPermissions{};
    menuBar.missingPermission = missingPermission(permissions);
    menuBar.updateAlert();
    if (OnboardingModel::isNeeded(store.current(), permissions)) show();
}

void OnboardingWindow::permissionsChanged() {
    auto& state = installed();
    if (!state) return;
    const OnboardingPermissions permissions = currentPermissions(state->services);
    tellTray(state->services, permissions);
    if (state->model) state->model->setPermissions(permissions);
}

QWidget* OnboardingWindow::window() {
    auto& state = installed();
    return state ? state->window.get() : nullptr;
}

bool OnboardingWindow::isVisible() {
    QWidget* shown = window();
    return shown && shown->isVisible();
}

void OnboardingWindow::close() {
    if (QWidget* shown = window()) shown->close();
}

OnboardingModel* OnboardingWindow::model() {
    auto& state = installed();
    return state ? state->model.get() : nullptr;
}

} // namespace tovrin
