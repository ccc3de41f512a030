#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Onboarding/OnboardingModel.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tovrin {

class AccountStore;
class LanguageChecklist;
class ModelLoadStatus;
class SettingsStore;
class ShortcutStatus;
struct KeyCombo;
class ThemeText;

// The first-run view: the sign-in step, then the setup step with the permissions, the
// dictation key, the spoken languages and the start at login, and the button that finishes.
// It follows the model, the settings and the account; in a preview it shows its step at a
// fixed scroll position and changes nothing outside itself.
class OnboardingView : public QWidget {
public:
    struct Options {
        bool showsLanguages = false;
        bool opensAtLogin = false;
        OnboardingStep initialStep = OnboardingStep::account;
        bool preview = false;
        int previewScrollOffset = 0;
        // The dictation key's status, which pauses the key while a new one is recorded (none:
        // the view keeps its own), and the trial grab of a recorded combination.
        ShortcutStatus* shortcutStatus = nullptr;
        std::function<bool(const KeyCombo&)> trialGrab;
        // The dictation model's state, shown under the title while it is not ready; none: not shown.
        ModelLoadStatus* modelStatus = nullptr;
    };

    OnboardingView(OnboardingModel& model, SettingsStore& store, AccountStore& account,
                   std::function<bool()> allowsCapture, Options options, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingStep step() const { return m_model.step(); }
    bool opensAtLogin() const { return m_options.opensAtLogin; }
    bool showsLanguages() const { return m_options.showsLanguages; }
    // How far the step is scrolled: in a preview, its offset as far as the content reaches.
    int scrolledBy() const;

    // The user finished the walkthrough ("Get Started").
    std::function<void()> onFinish;
    // A permission row's fix button.
    std::function<void()> onOpenSoundSettings;
    // The start-at-login switch; a preview never calls it.
    std::function<void(bool)> onOpenAtLoginChanged;

private:
    void rebuild();
    // Puts the keyboard on the step's first control once it can take it, unless the person
    // has gone on to another control already.
    void placeKeyboardSoon();
    void placeKeyboard();
    QWidget* accountStep();
    QWidget* setupStep();
    QWidget* permissionRow(const std::string& title, bool ready, const std::string& readyText,
                           const std::string& missingText, QWidget* fix);
    void toggleLanguage(const std::string& code);
    std::string languagesSummary() const;

    OnboardingModel& m_model;
    SettingsStore& m_store;
    AccountStore& m_account;
    std::function<bool()> m_allowsCapture;
    Options m_options;
    std::unique_ptr<ShortcutStatus> m_ownStatus;
    std::shared_ptr<bool> m_dictationKeySaved = std::make_shared<bool>(false);
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    LanguageChecklist* m_checklist = nullptr;
    QWidget* m_changeLanguages = nullptr; // "Change", or "Done" while the list shows
    ThemeText* m_languageSummary = nullptr;
    bool m_togglingLanguage = false;
    bool m_placesKeyboard = false; // a step was shown whose first control has not had the keyboard yet
    std::vector<Connection> m_connections;
};

} // namespace tovrin
