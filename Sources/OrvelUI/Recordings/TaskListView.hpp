#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"
#include "OrvelCore/Theme/Animation.hpp"

class QMenu;
class QVBoxLayout;

namespace tovrin {

class ChangeRowView;
class MeetingImageStore;
class Workspace;

// One task of the home list: its change row, and beside it the send button, shown only while
// the pointer is over the row.
class HomeTaskRow final : public QWidget {
public:
    HomeTaskRow(TaskEntry entry, ChangeRow row, std::function<void(const TaskEntry&, QWidget* anchor)> send,
                QWidget* parent);

    const TaskEntry& entry() const { return m_entry; }
    ChangeRowView* changeRow() const { return m_row; }
    QAbstractButton* sendButton() const { return m_send; }
    bool hovering() const { return m_hovering; }
    // Whether the trailing controls are drawn now.
    bool showsControls() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    TaskEntry m_entry;
    ChangeRowView* m_row;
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
    // Sends one task on; the send button does nothing until it is set.
    std::function<void(const TaskEntry&, QWidget* anchor)> onSend;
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

    void rebuild();

private:
    void clear();
    void fadeOut(const std::string& key, std::function<void()> finished);

    RecordingsModel& m_model;
    std::unique_ptr<TaskList> m_list;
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
