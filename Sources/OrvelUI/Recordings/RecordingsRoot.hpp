#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"
#include "OrvelUI/Recordings/HomeViews.hpp"

class QMessageBox;

namespace tovrin {

class HistoryList;
class ListTopBar;
class Sidebar;
class TeamSync;
class Workspace;

// The content of the recordings window: the sidebar, a hairline, and the screen the model's
// place and opened recording choose. It also confirms moves to the Trash, refreshes the team's
// list while a team-related place is shown, and answers Ctrl+F, Ctrl+L and Ctrl+,.
class RecordingsRoot final : public QWidget {
public:
    RecordingsRoot(RecordingsModel& model, TeamSync& team, MainQueue& mainQueue, Workspace* workspace,
                   RecordingsScreens screens, QWidget* parent = nullptr);
    ~RecordingsRoot() override;

    // Asks the user to confirm a move to the Trash: true moves. A window-modal message box
    // unless replaced (tests answer themselves).
    std::function<bool(const std::string& title, const std::string& message)> confirm;

    HomeScreens::Screen screen() const { return m_screen; }
    QWidget* screenWidget() const { return m_current; }
    Sidebar* sidebar() const { return m_sidebar; }
    // The list the home or a space shows; none on other screens or without rows.
    HistoryList* visibleList() const;
    ListTopBar* visibleTopBar() const;
    // The message box of a confirmation while it is open.
    QMessageBox* trashAlert() const { return m_alert; }

    // Follows the model and the team: the sidebar, the screen and the team refresh.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        HomeScreens::Screen screen;
        std::optional<OpenRecording> opened;
        bool operator==(const Shown&) const = default;
    };
    // The screen of the model, made anew when it changed; the spot of the list to give back.
    std::optional<HomeScreens::ListReturn::Spot> showScreen();
    // A space's page, which knows its entry in the sidebar.
    SpaceView* spaceView(RecordingSpace space, RecordingsPlace place);
    void giveBack(const HomeScreens::ListReturn::Spot& spot);
    // Opens the search as the person asked (Ctrl+F, the sidebar's Search).
    void startSearch();
    // Whether the list of the screen shown (the home's, a space's, My dictations') has the keyboard.
    bool listHasKeyboard() const;
    bool searchFieldHasKeyboard() const;
    // Whether a recording's or a voice note's page is shown and holds the keyboard.
    bool pageHasKeyboard() const;
    // A recording's or a voice note's page that just opened takes the keyboard on its first stop.
    void enterPage();
    void refreshTeamIfNeeded();
    void askToTrash();
    bool askWithAlert(const std::string& title, const std::string& message);

    RecordingsModel& m_model;
    TeamSync& m_team;
    MainQueue& m_mainQueue;
    Workspace* m_workspace;
    RecordingsScreens m_screens;
    Sidebar* m_sidebar;
    QWidget* m_main;
    QWidget* m_current = nullptr;
    HomeScreens::Screen m_screen = HomeScreens::Screen::home;
    std::optional<Shown> m_shown;
    HomeScreens::ListReturn m_listReturn;
    std::optional<HomeScreens::TeamRefreshKey> m_refreshKey;
    int m_refreshRun = 0;
    std::optional<std::string> m_askedRequest;
    bool m_searchAsked = false;
    bool m_searching = false;
    QMessageBox* m_alert = nullptr;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
    Connection m_modelChanged;
    Connection m_teamChanged;
};

} // namespace tovrin
