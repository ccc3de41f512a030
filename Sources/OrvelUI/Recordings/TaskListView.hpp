#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"
#include "OrvelCore/Theme/Animation.hpp"

class QMenu;
class QVBoxLayout;

namespace tovrin {

class ChangeRowView;
class Keychain;
class MeetingImageStore;
class SendMenuItems;
class TaskPopoverButton;
class Workspace;
struct EvidenceTools;

// One task of the home list: its change row, and beside it the button of the task's popover
// and the send button, shown while the pointer or the keyboard is on the row or the popover is
// open. Tab goes through its done box, its time, its words and the two buttons.
class HomeTaskRow final : public QWidget {
public:
    struct Controls {
        // The popover's content; none keeps the popover closed.
        std::function<QWidget*()> popover;
        // Opens the send menu under `anchor`.
        std::function<void(QWidget* anchor)> send;
    };

    HomeTaskRow(TaskEntry entry, ChangeRow row, Controls controls, QWidget* parent);

    const TaskEntry& entry() const { return m_entry; }
    ChangeRowView* changeRow() const { return m_row; }
    TaskPopoverButton* popoverButton() const { return m_popover; }
    QAbstractButton* sendButton() const { return m_send; }
    bool hovering() const { return m_hovering; }
    // Whether the trailing controls are drawn now: while the pointer is over the row, the
    // keyboard is on one of its parts, or the popover is open.
    bool showsControls() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    bool holdsKeyboard() const;

    TaskEntry m_entry;
    // Whether the popover is open; the row's own, so that two tasks of the same text keep
    // their own.
    bool m_showsPopover = false;
    ChangeRowView* m_row;
    TaskPopoverButton* m_popover;
    QAbstractButton* m_send;
    bool m_hovering = false;
};

// The "Your tasks" block of the home screen: a header with the filter tabs and the grouping
// menu, the groups of task rows and the show-all button. It rebuilds itself when the window
// model or the list's own state changes. Its rows reach 8 points past the text column on
// either side for their hover tint: place the view that much further out than the column.
class TaskListView final : public QWidget {
public:
    TaskListView(RecordingsModel& model, MainQueue& mainQueue, QWidget* parent = nullptr);
    ~TaskListView() override;

    TaskList& list() { return *m_list; }
    // The keyring of the task systems' tokens: without it a task has no popover and no send
    // menu. The evidence tools make the popover's card; without them it has none.
    Keychain* keychain = nullptr;
    const EvidenceTools* evidenceTools = nullptr;
    // The stores the source headers' badges and icons come from; either may be absent.
    MeetingImageStore* images = nullptr;
    Workspace* workspace = nullptr;

    // The parts, for tests and assistive technologies.
    QAbstractButton* pendingTab() const { return m_pending; }
    QAbstractButton* completedTab() const { return m_completed; }
    QAbstractButton* groupButton() const { return m_group; }
    QAbstractButton* showAllButton() const { return m_showAll; }
    const std::vector<HomeTaskRow*>& rows() const { return m_rows; }
    QString emptyMessage() const;
    // The grouping menu as it opens.
    std::unique_ptr<QMenu> groupMenu();
    // The send menu of one task as it opens; none without the keyring.
    std::unique_ptr<QMenu> sendMenu(const TaskEntry& entry);
    // The popover's view of one task; none without the keyring or a hand-off context.
    QWidget* taskPopover(const TaskEntry& entry);

    // Makes every part again (after `images` or `workspace` was set).
    void rebuild();

private:
    // Makes the parts again when what they show changed.
    void follow();
    void clear();
    void fadeOut(const std::string& key, std::function<void()> finished);

    RecordingsModel& m_model;
    MainQueue& m_mainQueue;
    std::unique_ptr<TaskList> m_list;
    // What the rows were last built from: the same again keeps them (and an open popover).
    std::optional<TaskList::Content> m_shown;
    // The items of the send menu opened last; its actions may still be running.
    std::unique_ptr<SendMenuItems> m_sendItems;
    QVBoxLayout* m_column;
    QAbstractButton* m_pending = nullptr;
    QAbstractButton* m_completed = nullptr;
    QAbstractButton* m_group = nullptr;
    QAbstractButton* m_showAll = nullptr;
    QWidget* m_empty = nullptr;
    std::vector<HomeTaskRow*> m_rows;
    std::vector<QWidget*> m_parts;
    std::unique_ptr<Animation> m_leaving;
    Connection m_modelChanged;
    Connection m_listChanged;
};

} // namespace tovrin
