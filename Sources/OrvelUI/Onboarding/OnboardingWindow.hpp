#pragma once

#include <functional>

#include "OrvelCore/Onboarding/OnboardingModel.hpp"

class QWidget;

namespace tovrin {

class AccountStore;
class MenuBarController;
class ModelLoadStatus;
class SettingsStore;
class ShortcutStatus;
struct KeyCombo;

// The one first-run window of the process, made on first use from the installed services.
// Main thread only.
class OnboardingWindow {
public:
    struct Services {
        SettingsStore& store;
        AccountStore& account;
        MenuBarController& menuBar;
        std::function<bool()> allowsCapture;
        std::function<OnboardingPermissions()> permissions;
        std::function<void()> openSoundSettings;
        std::function<bool()> opensAtLogin;
        std::function<void(bool)> setOpensAtLogin;
        // The dictation key row's status and trial grab; none: the window keeps its own status
        // and tries nothing.
        ShortcutStatus* shortcutStatus = nullptr;
        std::function<bool(const KeyCombo&)> trialGrab;
        // The dictation model's download or failure, shown at the top of the window.
        ModelLoadStatus* modelStatus = nullptr;
    };

    // Installs the services; the tray's "fix" of a missing permission opens the setup step
    // from then on. `uninstall` closes and drops the window.
    static void install(Services services);
    static void uninstall();

    // Brings the window to the front on its account step (a new request), making it first.
    static void show();
    // Brings the window to the front as it is, making it first.
    static void present();
    // At start-up: tells the tray whether a permission is missing, and shows the window when
    // the walkthrough is unfinished or a permission is missing.
    static void showIfNeeded(SettingsStore& store, MenuBarController& menuBar);
    // The permissions may have changed (a microphone came or went): the tray's alert and the
    // window, once made, show them as they are now.
    static void permissionsChanged();

    // The window, once made; none before.
    static QWidget* window();
    static bool isVisible();
    static void close();

    // The model of the window, once made.
    static OnboardingModel* model();
};

} // namespace tovrin
