#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Dictations/RecordMenuItems.hpp"
#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Recordings/RecordingsHome/AskBar.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeLists.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Theme/Animation.hpp"
#include "OrvelUI/Recordings/LaterFocus.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tovrin {

class HandoffToast;
class HistoryList;
class ListTopBar;
class ModelLoadStatus;
class PageColumn;
class TeamSync;
class Workspace;

// The pages and parts of the recordings window that other views provide. Each one makes its
// widget when the root shows it; one left unset shows a plain placeholder (or, for the parts
// of a page, nothing).
struct RecordingsScreens {
    std::function<QWidget*(QWidget* parent)> ask;
    std::function<QWidget*(QWidget* parent)> dictations;
    std::function<QWidget*(const RecordingInfo& note, QWidget* parent)> voiceNote;
    std::function<QWidget*(const OpenRecording& opened, QWidget* parent)> detail;
    // Parts of the home and the spaces.
    std::function<QWidget*(QWidget* parent)> taskList;
    // The Ask bar docked at the foot of `container` (it places itself there).
    std::function<QObject*(const AskBarDock& dock, QWidget* container)> askBarDock;
    std::function<QWidget*(QWidget* parent)> agendaPanel;
    std::function<QWidget*(QWidget* parent)> compactAgenda;
    std::function<QWidget*(QWidget* parent)> noTeam;
    // The record menu's view of the shortcuts the desktop has taken; none taken without it.
    std::function<TakenShortcuts()> takenShortcuts;
    // The update row's click.
    std::function<void()> installUpdate;
    // The dictation model's download or failure, shown above the window's content; none: not shown.
    ModelLoadStatus* modelStatus = nullptr;
};

// A page that only names itself, shown where a page is not wired in.
QWidget* recordingsPlaceholderScreen(const std::string& title, QWidget* parent);

// The message in place of an empty home list.
class EmptyHistory final : public QWidget {
public:
    EmptyHistory(const RecordingsModel& model, bool searching, QWidget* parent);
    QString line() const;
    QString hint() const;

private:
    QWidget* m_line;
    QWidget* m_hint = nullptr;
};

// The home: the permission banner, the upcoming meetings, the tasks, and under "Recent" every
// own and shared recording by day; the Ask bar docked at the bottom and, in a wide window, the
// agenda beside the column. Its parts follow the model at every change; the top bar stays.
class HomeView final : public QWidget {
public:
    static constexpr int wideWidth = 1040;

    HomeView(RecordingsModel& model, TeamSync& team, Workspace* workspace, const RecordingsScreens& screens,
             QWidget* parent);
    void refresh();

    ListTopBar* topBar() const { return m_topBar; }
    HistoryList* list() const { return m_list; }
    EmptyHistory* emptyMessage() const { return m_empty; }
    bool showsAgendaPanel() const { return m_agendaPanel != nullptr; }
    bool showsCompactAgenda() const { return m_compactAgenda != nullptr; }
    bool showsTasks() const { return m_tasksBox && !m_tasksBox->isHidden(); }
    bool showsHeading() const { return m_heading != nullptr; }
    HandoffToast* handoffToast() const { return m_toast; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildSections();
    void placeToast();
    void fadeInToast();

    RecordingsModel& m_model;
    TeamSync& m_team;
    Workspace* m_workspace;
    const RecordingsScreens& m_screens;
    ListTopBar* m_topBar;
    QScrollArea* m_scroll;
    PageColumn* m_column;
    QWidget* m_main;
    QWidget* m_content = nullptr;
    QObject* m_dock = nullptr;
    HandoffToast* m_toast = nullptr;
    // Each new status fades in.
    std::optional<HandoffController::Status> m_toastStatus;
    std::unique_ptr<Animation> m_toastFade;
    Connection m_handoffChanged;
    Connection m_restack;
    QWidget* m_agendaPanel = nullptr;
    QWidget* m_agendaLine = nullptr;
    QWidget* m_compactAgenda = nullptr;
    QWidget* m_tasks = nullptr;
    QWidget* m_tasksBox = nullptr; // m_tasks with its margins
    QWidget* m_heading = nullptr;
    HistoryList* m_list = nullptr;
    EmptyHistory* m_empty = nullptr;
    std::optional<bool> m_wide;
    bool m_measureWhenShown = false; // sections built while hidden, their column not measured
    // What the sections were last built from; a redraw that finds the same keeps its widgets.
    HomeLists::RecentList m_recent;
    std::uint64_t m_recentVersion = 0; // counts the changes of the recent list
    struct Basis {
        std::uint64_t items = 0; // the recent list's version
        bool searching = false;
        std::string search;
        std::optional<RecordingPermissionProblem> problem;
        bool wide = false;
        std::string hint;
        bool operator==(const Basis&) const = default;
    };
    std::optional<Basis> m_basis;
};

// One of the three spaces: its title, the team's members, the list or its message.
class SpaceView final : public QWidget {
public:
    SpaceView(RecordingsModel& model, TeamSync& team, RecordingSpace space, Workspace* workspace,
              const RecordingsScreens& screens, QWidget* parent);
    void refresh();

    RecordingSpace space() const { return m_space; }
    ListTopBar* topBar() const { return m_topBar; }
    HistoryList* list() const { return m_list; }
    // The texts shown apart from the list: the title, the members, the message or the error.
    QStringList texts() const;
    QWidget* tryAgainButton() const { return m_tryAgain; }
    // Gives the keyboard to `row` of the list on the next turn, once it is laid out, in
    // whichever list the space shows by then.
    void returnKeyboard(const OpenRecording& row);
    // The page's entry in the sidebar: it holds the keyboard while the page, made again, has no
    // control in place of the one that had it.
    std::function<QWidget*()> ownEntry;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A control of the page (not of its list) that had the keyboard as the page was made again,
    // by the name a screen reader gives it; `holding` the sidebar's entry it waits on, if any.
    struct ControlReturn {
        QString name;
        LaterFocus asked;
        QWidget* holding = nullptr;
    };
    QWidget* controlWithKeyboard() const;
    void returnControl();

    RecordingsModel& m_model;
    TeamSync& m_team;
    RecordingSpace m_space;
    Workspace* m_workspace;
    const RecordingsScreens& m_screens;
    ListTopBar* m_topBar;
    QScrollArea* m_scroll;
    PageColumn* m_column;
    QWidget* m_main;
    QWidget* m_content = nullptr;
    QObject* m_dock = nullptr;
    HistoryList* m_list = nullptr;
    std::vector<HistoryItem> m_listed; // the rows m_list shows
    QWidget* m_tryAgain = nullptr;
    std::optional<OpenRecording> m_returning; // the row the keyboard goes back to, until it has
    std::optional<ControlReturn> m_returningControl;
    std::uint64_t m_controlRun = 0; // counts the pages made to give that control back in
};

} // namespace tovrin
