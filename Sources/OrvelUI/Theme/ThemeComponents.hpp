#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

class QScrollArea;

namespace tovrin {

// A person's initial in a disc; the same two colours for everyone.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const std::string& name, double size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initial;
    double m_size;
};

// A row of tabs with an underline under the selected one. The titles are English keys,
// looked up when drawn; the selection lives with the caller, who is told of clicks.
class UnderlineTabs : public QWidget {
    Q_OBJECT
public:
    UnderlineTabs(std::vector<std::string> tabs, std::function<std::string(const std::string&)> title, QWidget* parent);
    void setSelection(const std::string& tab);
    const std::string& selection() const { return m_selection; }
    std::function<void(const std::string& tab)> onSelect; // absent: clicks select directly

    // The tab buttons, in order (for tests and accessibility).
    std::vector<QAbstractButton*> buttons() const { return m_buttons; }

private:
    std::vector<std::string> m_tabs;
    std::vector<QAbstractButton*> m_buttons;
    std::string m_selection;
};

// A time into a recording in the accent colour; clickable, with an underline on hover,
// when it has an action.
class TimeMark : public QWidget {
    Q_OBJECT
public:
    TimeMark(double seconds, std::function<void()> action, QWidget* parent);
    bool clickable() const { return m_button != nullptr; }
    // What the moment belongs to (a task, a decision, a quote), which a screen reader hears
    // after "Go to 0:14": two marks of one time are told apart by it.
    void setSubject(const QString& subject);

private:
    QAbstractButton* m_button = nullptr;
};

// A quiet outlined label with an optional symbol before and chevron after; an icon-only
// label is a 28 × 28 circle.
class QuietLabel : public QWidget {
    Q_OBJECT
public:
    QuietLabel(const std::string& title, std::optional<QString> systemImage, bool chevron, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<QString> m_systemImage;
    bool m_chevron;
};

// The record button: a primary button with the accent dot and "Record".
class RecordButton : public PrimaryButton {
    Q_OBJECT
public:
    RecordButton(std::function<void()> action, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) override;
};

// A small coloured tag; its text is shown as given.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(const QString& text, std::optional<QString> systemImage, DynamicColor color, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<QString> m_systemImage;
    DynamicColor m_color;
};

// A round done check: 16 points drawn, clickable 6 points around it.
// A screen reader hears it as a check box, ticked while done, named by its state or, given a
// subject, by what it ticks off (the task's words).
class DoneCheck : public ThemedButton {
    Q_OBJECT
public:
    DoneCheck(bool done, std::function<void()> toggle, QWidget* parent);
    void setDone(bool done);
    void setSubject(const QString& subject);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void nextCheckState() override {} // the toggle's owner decides, and calls setDone

private:
    bool m_done;
    QString m_subject;
};

// The date-and-time text of lists and headers, in the interface locale.
QString dateTimeText(std::chrono::system_clock::time_point date);

// A popover anchored to the whole of `anchor`, holding `content`; its arrow on
// `arrowEdge` of the popover (none: the top when it fits below, else the bottom), which gives
// way to the other side where only that one has room. It lies inside the anchor's window below
// its title bar wherever it fits there, else on the screen. It closes when the user clicks
// elsewhere. It takes the keyboard as it opens: its first control has it, Tab and Shift+Tab go
// round its own controls, the arrows move between its buttons, and once it closes by Escape or
// by a control's action the keyboard is back where it was before (its anchor, as a rule). A
// screen reader meets it as a dialog inside the anchor's window, named by the anchor.
class AnchoredPopover : public QWidget {
    Q_OBJECT
public:
    AnchoredPopover(QWidget* anchor, QWidget* content, std::optional<Qt::Edge> arrowEdge);
    ~AnchoredPopover() override;
    void present();
    Qt::Edge arrowEdge() const { return m_edge; }
    // Drawn opaque and square, without a compositor to show its rounded, see-through edge.
    bool isOpaque() const { return m_opaque; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the keyboard to the next or previous control; `wrap` goes round from the last to
    // the first. False when there is none to go to.
    bool moveFocus(bool next, bool wrap);
    // Puts the content in a scrolling area, for a popover taller than the screen.
    void scrollContent();

    QWidget* m_anchor;
    QScrollArea* m_scroll = nullptr;
    std::optional<Qt::Edge> m_requested;
    Qt::Edge m_edge = Qt::TopEdge;
    int m_arrowOffset = 0;
    bool m_opaque;
    bool m_closedByPointer = false;
    QPointer<QWidget> m_opener; // where the keyboard was when it opened
};

} // namespace tovrin
