#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"

namespace tovrin {

// The two steps of the first-run window: signing in (skipped where no account is needed),
// then setting up the permissions, the dictation key, the spoken languages and the start at
// login.
enum class OnboardingStep { account, setup };

// What the computer allows the program, as the first run shows it. Linux asks no permission
// for the microphone or the screen; keyboard access is what the X server offers (the input
// and test extensions the dictation key needs).
struct OnboardingPermissions {
    bool accessibility = false;
    bool microphone = true;
    bool screenRecording = true;

    // What the access gate and the tray's alert count as missing.
    bool missing() const { return !accessibility || !microphone; }
    bool operator==(const OnboardingPermissions&) const = default;
};

// The heading of the account step. A returning user (the walkthrough was finished once) is
// welcomed back; an account already signed in is asked only to go on.
struct OnboardingAccountHeading {
    std::string title;
    std::string subtitle;

    static OnboardingAccountHeading of(bool returning, bool signedIn);
    bool operator==(const OnboardingAccountHeading&) const = default;
};

// The first-run window's state. Main thread only; `changed` follows every change.
class OnboardingModel {
public:
    OnboardingModel(const Settings& settings, std::vector<std::string> preferredSpokenCodes,
                    OnboardingPermissions permissions = {});

    // Asks the window to show its account step; each request has a new id.
    void requestAccountStep();
    int accountRequestID() const { return m_accountRequestID; }

    OnboardingStep step() const { return m_step; }
    // The account step gives way to the setup once capture is allowed: signed in, or a build
    // without an account service. The model never reads the session itself.
    void accessChanged(bool allowsCapture);
    void setStep(OnboardingStep step);

    const OnboardingPermissions& permissions() const { return m_permissions; }
    void setPermissions(OnboardingPermissions permissions);

    // Languages: the user's choice, or the desktop's preferred languages the engine knows
    // until there is one.
    const std::vector<std::string>& spokenLanguages() const { return m_spoken; }
    const std::vector<std::string>& preferredSpokenCodes() const { return m_preferred; }
    // Adds or removes one code the engine knows. Returns the new list.
    const std::vector<std::string>& toggleLanguage(const std::string& code);

    const HotkeySettings& dictationKey() const { return m_dictationKey; }
    void setDictationKey(HotkeySettings key);

    // Whether the engine that writes notes has been probed yet; the first run shows its
    // status only once it is known.
    bool engineStatusDetermined = false;

    // The settings as the first run leaves them: `base` with the chosen languages and the
    // walkthrough marked finished. The dictation key is saved where it is changed.
    Settings finished(Settings base) const;

    // The window is needed at start-up while the walkthrough is unfinished or a permission
    // is missing.
    static bool isNeeded(const Settings& settings, const OnboardingPermissions& permissions);

    Signal<> changed;

private:
    int m_accountRequestID = 0;
    OnboardingStep m_step = OnboardingStep::account;
    OnboardingPermissions m_permissions;
    std::vector<std::string> m_preferred;
    std::vector<std::string> m_spoken;
    HotkeySettings m_dictationKey;
};

} // namespace tovrin
