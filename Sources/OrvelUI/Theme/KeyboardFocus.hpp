#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/Theme/ListCursor.hpp"

class QAbstractButton;
class QKeyEvent;
class QAbstractScrollArea;
class QPainter;
class QWidget;

namespace tovrin {

// Where the keyboard is, for every window of the program: the focused control wears a ring in
// the accent colour once the keyboard has moved the focus (a click puts none on it), and a
// control the keyboard reaches is scrolled into view, clear of a bar docked over the page.
// Installed once on the application; main thread only.
class KeyboardFocus final : public QObject {
public:
    static void install();
    ~KeyboardFocus() override;
    // Scrolls every scroll area around `widget` until `rect` (in the widget's coordinates)
    // shows, clear of what stands over the foot of the area.
    static void bringIntoView(QWidget* widget, const QRect& rect);
    // A control that shows its own focus (a list's current row) wears no ring of ours.
    static void drawsOwnFocus(QWidget& widget);
    // A box around a text field (a search capsule) wears the field's ring.
    static void framesFocus(QWidget& box);
    // Tab goes through the controls under `root` in the order they are laid out, top to bottom
    // as their layouts place them, whatever order they were made in; a control hidden or
    // disabled now comes in its place once it shows or is enabled.
    static void arrangeTabOrder(QWidget& root);
    // A tab of a row of tabs keeps `tabTitleInset` points on each side of its title; its ring is
    // a rounded box round the whole tab, never a capsule whose ends cross the first and last
    // letters. The tab paints the ring itself (`paintTabRing`, before its underline, which stays
    // in sight); the keyboard still scrolls it into view.
    static constexpr int tabTitleInset = 6;
    static void ringsTab(QWidget& tab);
    static void paintTabRing(QPainter& painter, const QWidget& tab);
    // A control exactly the size of its text (a time mark) wears its ring `room` points outside
    // itself, across and along: a rounded box round the text, clear of its first and last
    // characters, while the control and the layout around it keep their places. The ring is
    // painted on the widgets that hold the control, out to the first with that room inside it.
    static void ringsOutside(QWidget& control, QSize room);
    // The controls under `root` that Tab reaches, in that order; a disabled one is left out
    // while it is disabled.
    static std::vector<QWidget*> tabStops(QWidget& root);
    // Whether `widget` wears the ring now.
    static bool showsRingOn(const QWidget* widget);
    // The ring, stroked inside `rect`.
    static void paintRing(QPainter& painter, const QRectF& rect, double radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardFocus() = default;
    static KeyboardFocus* s_installed;
    void follow(QWidget* focus, Qt::FocusReason reason);
    void paintOn(QWidget& widget);
    // Asks for the ring of `target` to be painted again, or wiped, wherever it shows.
    void repaintRing(QWidget& target);

    QPointer<QWidget> m_target;
    bool m_keyboard = false;
    bool m_painting = false; // the target's own paint event, sent on
};

// Keeps the keyboard on its like while a part of a window is built again from scratch (a card
// made anew when its content changes): made before the old part goes, it notes which control
// under the part holds the keyboard; `settle`, once the new part is in place, puts the window's
// Tab order back in the order of the screen (new controls would otherwise come last) and gives
// the keyboard to the new control of the same name, else to `fallback`, else to the part's
// first stop. Nothing moves when the keyboard was elsewhere.
class KeyboardHandover {
public:
    explicit KeyboardHandover(QWidget* part);
    void settle(QWidget& part, QWidget* fallback = nullptr);

private:
    std::optional<QString> m_held;
};

// How an item of a list or of a tab row reads to a screen reader: its role, its name and
// description from the widget, whether it is the selected one, whether it holds the keyboard,
// and its actions (press; the menu, when it has one).
class ItemAccessible : public QAccessibleWidget {
public:
    struct Behaviour {
        QAccessible::Role role = QAccessible::ListItem;
        std::function<bool()> selected;
        std::function<bool()> focused; // none: the widget's own focus
        std::function<void()> press;
        std::function<void()> showMenu;
    };
    ItemAccessible(QWidget* widget, Behaviour behaviour);
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    Behaviour m_behaviour;
};

// The interfaces of the program's own items, asked for by the accessibility bridge. A widget
// that wants one registers a maker for itself before the bridge first asks.
void describeForAccessibility(QWidget& widget, std::function<QAccessibleInterface*(QWidget*)> make);
// A checkable button that picks one page among its siblings (a tab of the settings' sidebar,
// Notes or Transcript), as a screen reader meets it: a page tab, selected while checked, that a
// press chooses.
void describeAsPageTab(QAbstractButton& tab);
// The row that holds such tabs: a page tab list.
void describeAsPageTabList(QWidget& row);
// A scroll area that shows no bars, as a screen reader meets it: a panel called `name` that
// holds its page alone; what lies beside the viewport (a fade drawn over its edge) stays out
// of the reader's way.
void describeBarlessScrollArea(QAbstractScrollArea& area, const QString& name);
// A scroll area with its bars that is a Tab stop of its own (so its keys scroll it), as a
// screen reader meets it: a panel called `name`, with its page and its bars inside.
void describeScrollingPanel(QAbstractScrollArea& area, const QString& name);
// Every window of the program as a screen reader announces it: a window (AT-SPI "frame") or a
// dialog, named by its title, where Qt would leave a bare filler. Called once the application
// exists, before its first window; the program's own descriptions and Qt's for its classes
// (dialogs, message boxes) still come first. The row of buttons of a dialog or an alert
// is a panel that never says it holds the keyboard, which its default button holds, and the
// view inside a scroll area never says it holds the keyboard of its area. Every menu is heard
// as MenuAccessibility.hpp says.
void describeWindowsForAccessibility();
// What a key does in a list of rows with a current one: the arrows, Home, End and the page keys
// move it, Return and Enter activate it, the menu key and Shift+F10 open its menu. None for
// any other key, and for a moving key with Ctrl, Alt or Super held (the window's shortcuts).
std::optional<ListCursor::Key> listCursorKey(const QKeyEvent& event);
// A popover window (a popup that is not a menu) as a screen reader meets it: a dialog inside the
// window of `anchor`, the control it belongs to, named by that control unless it has a name of
// its own. Qt leaves popups out of the application's windows, so nothing in one would be heard.
void describeAsPopover(QWidget& popover, QWidget& anchor);
// Tells a screen reader that the keyboard is now on `widget`.
void announceFocus(QWidget* widget);
// From the focus-in event of `holder`, a control that lends the keyboard to a part of itself
// (a list to its current row): a screen reader is told the keyboard is on `part`, and of Qt's
// own report that `holder` took it, which follows the event, nothing. Else the reader would
// hear the list after the row, and stay on the list.
void announceFocusOnPart(QWidget& holder, QWidget& part);
// Takes the keyboard from `holder` without a word to assistive technologies, before what holds
// it goes or is made again. Qt's clearFocus reports the widget that loses the keyboard as
// focused, and a widget hidden or deleted with the keyboard passes it on to the window's next
// stop, each of which a screen reader announces.
void releaseKeyboardQuietly(QWidget& holder);

} // namespace tovrin
