#pragma once

#include <QWidget>

#include <functional>

#include "OrvelCore/Engines/CLIProcess.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Settings/GeneralSettings.hpp"
#include "OrvelCore/Settings/SettingsWindow.hpp"
#include "OrvelCore/Settings/TranscriptionSection.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"

class QScrollArea;

namespace tovrin {

struct EngineHost;

class AccountStore;
class AlertPresenter;
class Keychain;
class EngineStatusModel;
class LaunchAtLogin;
class ModelLoadStatus;
class SettingsStore;
class ShortcutStatus;
class Workspace;
struct KeyCombo;

// What the settings pages edit and call.
struct SettingsViewServices {
    SettingsStore& store;
    AccountStore& account;
    AlertPresenter* alerts = nullptr;     // the confirmations; none: they are not asked
    Workspace* workspace = nullptr;       // opens settings.json
    Keychain* keychain = nullptr;         // the secrets a reset drops
    LoginItemControl loginItem = LoginItemControl::system();
    ShortcutStatus* shortcutStatus = nullptr; // the recording shortcuts' status; none: the view keeps its own
    // Grabs a combination for a moment: false when another application holds it.
    std::function<bool(const KeyCombo&)> trialGrab;
    // The Dictation page: the dictation model's load state, whether a model's files are here,
    // where the dictations and the dictionary are (none: this user's folders), and who hears
    // that kept audio was deleted.
    ModelLoadStatus* modelLoad = nullptr;
    std::function<bool(const TranscriptionModel&)> isModelCached;
    std::optional<TranscriptionSection::Places> places;
    std::function<void()> dictationAudioRemoved;
    // Checks the claude and codex tools for the Recording page; none: the tools themselves.
    std::function<std::unique_ptr<EngineStatusModel>()> engineStatus;
};

// The content of the settings window: the sidebar of tabs, a hairline, and the page of the
// chosen tab, which scrolls. 780 × 532.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(SettingsViewServices services, SettingsNavigation& navigation, QWidget* parent);
    ~SettingsView() override;

    // The page shown, under its title (for tests).
    QWidget* page() const { return m_page; }
    ShortcutStatus& shortcutStatus() { return *m_services.shortcutStatus; }
    // Reads the launch-at-login entry again.
    void resyncLaunchAtLogin();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTab();
    // The page before or after the one shown (round the ends), with the keyboard on its tab.
    void stepTab(ListCursor::Key key);
    QWidget* makePage(SettingsTab tab);
    QWidget* makeGeneralPage();
    QWidget* makeRecordingPage();
    QWidget* makeDictationPage();
    EngineHost& engineHost();

    SettingsViewServices m_services;
    SettingsNavigation& m_navigation;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    std::unique_ptr<ShortcutStatus> m_ownStatus;
    CLIProcess::Owner m_tools;                // of the tools started through the host below
    std::unique_ptr<EngineHost> m_engineHost; // the agents' environment, made for the integrations page
    std::unique_ptr<EngineStatusModel> m_engineStatus; // made when the Recording page shows the tools
    bool m_engineGroupsShown = false;                   // the page being built shows them
    std::optional<SettingsTab> m_shownTab;
    std::shared_ptr<bool> m_dictationKeySaved = std::make_shared<bool>(false);
    QWidget* m_sidebar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    Connection m_tabChanges;
    Connection m_settingsChanges;
};

// The settings window: one fixed-size window, built once and hidden on close; Escape and
// Ctrl+W close it.
class SettingsWindowWidget : public QWidget, public SettingsWindowSurface {
    Q_OBJECT
public:
    SettingsWindowWidget(SettingsViewServices services, SettingsNavigation& navigation);

    void present() override;
    SettingsView& view() { return *m_view; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    SettingsView* m_view;
    ShortcutStatus* m_status;
    bool m_placed = false;
};

} // namespace tovrin
