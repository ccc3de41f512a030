#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "OrvelCore/Recordings/RecordingDetailView/TaskRow.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"

class QLabel;

class QPainterPath;

namespace tovrin {

class DoneCheck;
class PickBox;

// One task of a task card: the done box (the pick box while tasks are picked), the task's
// words, and under them a line that flows the time of its moment and its caption. While tasks
// are picked the whole row is one control that a click, or a screen reader's Select and
// Deselect, picks; otherwise a Ctrl+click picks it and, with something to hand off, the round
// hand-off button shows at its top trailing corner while the pointer or the keyboard is on the
// row or its popover is open (always there for the keyboard and a screen reader). The row reaches TaskRow::overhang points past its content on the left and
// right, where its fill shows.
class TaskRowView final : public QWidget {
public:
    TaskRowView(TaskRow row, std::optional<TaskPopoverButton::Presented> presented, std::function<QWidget*()> popover,
                QWidget* parent = nullptr);

    const TaskRow& row() const { return m_row; }
    // The parts, for tests; each may be absent.
    DoneCheck* check() const { return m_check; }
    PickBox* pickBox() const { return m_pickBox; }
    QLabel* text() const { return m_text; }
    QLabel* caption() const { return m_caption; }
    QWidget* captionLine() const { return m_captionLine; }
    TaskPopoverButton* handoffButton() const { return m_button; }
    // The hand-off button is drawn: the pointer or the keyboard is on the row, or its popover is open.
    bool drawsButton() const;

    // The task is the moment in focus.
    void setFocused(bool focused);
    // What the row is filled with now.
    std::optional<DynamicColor> fill() const;
    // Opens or closes the popover to match its flag.
    void syncPopover();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Space while picking, Ctrl+Space anywhere in the row otherwise: what a click would pick.
    bool keyed(QKeyEvent* key);
    QPainterPath focusRing() const;
    struct Geometry;
    Geometry geometry(int width) const;
    void place();
    bool pressed(QMouseEvent* press);
    void showButton();

    TaskRow m_row;
    DoneCheck* m_check = nullptr;
    PickBox* m_pickBox = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_captionLine = nullptr;
    QLabel* m_caption = nullptr;
    TaskPopoverButton* m_button = nullptr;
    std::function<bool()> m_open;
    bool m_hovering = false;
};

} // namespace tovrin
