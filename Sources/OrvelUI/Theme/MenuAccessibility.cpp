#include "OrvelUI/Theme/MenuAccessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "OrvelUI/Theme/KeyboardFocus.hpp"

namespace tovrin {
namespace {

// An entry's text as it is read: without the mark of its mnemonic ("&Open" reads "Open", "&&"
// a single "&").
QString readable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == QLatin1Char('&') && index + 1 < text.size())
            ++index;
        else if (text[index] == QLatin1Char('&'))
            continue;
        out += text[index];
    }
    return out;
}

// The heading of the section `action` stands in ("Task systems" over "Connect"), which the menu
// draws above it but a screen reader would not hear: empty where no titled section holds it.
QString sectionTitle(const QMenu& menu, const QAction* action) {
    QString title;
    for (const QAction* entry : menu.actions()) {
        if (entry == action) return title;
        if (entry->isSeparator()) title = readable(entry->text());
    }
    return {};
}

// The menu or menu bar whose entry opens `menu` as a submenu, shown or not.
QWidget* ownerOf(const QMenu& menu) {
    QAction* opening = menu.menuAction();
    if (!opening) return nullptr;
    for (QObject* object : opening->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if ((qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget)) && widget->actions().contains(opening))
            return widget;
    }
    return nullptr;
}

// What holds the keyboard in the window below the menus: the focused control, or the current
// row of a list that is one stop and lends the keyboard to that row.
QWidget* keyboardHolder() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || qobject_cast<QMenu*>(focus)) return nullptr;
    if (QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focus)) {
        for (int index = 0, count = control->childCount(); index < count; ++index) {
            QAccessibleInterface* child = control->child(index);
            if (child && child->object() && child->object()->isWidgetType() && child->object() != focus &&
                child->state().focused)
                return static_cast<QWidget*>(child->object());
        }
    }
    return focus;
}

// What opened `menu`, as it shows: what holds the keyboard, when the menu belongs to it or
// to a view around it (a button's menu made by its page); else the widget it belongs to (a
// row's menu opened by the pointer while the keyboard is elsewhere).
QWidget* openerFor(const QMenu& menu) {
    QWidget* holder = keyboardHolder();
    QWidget* owner = menu.parentWidget();
    if (holder && (!owner || owner == holder || owner->isAncestorOf(holder))) return holder;
    return owner ? owner : holder;
}

// The menus shown from a control, with that control.
std::vector<std::pair<QPointer<QMenu>, QPointer<QWidget>>>& openers() {
    static std::vector<std::pair<QPointer<QMenu>, QPointer<QWidget>>> all;
    return all;
}

QWidget* openerOf(const QMenu* menu) {
    for (const auto& [shown, opener] : openers())
        if (shown == menu) return opener;
    return nullptr;
}

// The window a menu opened from `opener` is heard in: the opener's own, or, for an opener in a
// popover (a popup window hanging from a control), the window the popover hangs from, which
// lists the popover and the menu among its children. A popup's own description lists neither.
QWidget* hostWindow(const QWidget& opener) {
    QWidget* window = opener.window();
    while (window->windowType() == Qt::Popup && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

// What an entry of a menu and of a menu bar share: the action it stands for in its owner, the
// submenu it opens as its one child, its place on the screen and its role. `Owner` is the menu
// or the menu bar.
template <class Owner>
class ActionEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ActionEntryAccessible(Owner* owner, QAction* action)
        : m_owner(owner)
        , m_action(action) {}

    bool isValid() const override { return m_owner && m_action; }
    QObject* object() const override { return m_action; }
    QAccessibleInterface* parent() const override {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        QMenu* submenu = m_action ? m_action->menu() : nullptr;
        return index == 0 && submenu ? QAccessible::queryAccessibleInterface(submenu) : nullptr;
    }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && m_action && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!m_owner || !m_action) return {};
        const QRect inOwner = m_owner->actionGeometry(m_action);
        return QRect(m_owner->mapToGlobal(inOwner.topLeft()), inOwner.size());
    }
    QAccessible::Role role() const override {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    QPointer<Owner> m_owner;
    QPointer<QAction> m_action;
};

// The entry of `action` in `owner`, the same interface each time it is asked for.
template <class Entry, class Owner>
QAccessibleInterface* entryFor(Owner* owner, QAction* action) {
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(action)) return known;
    auto* entry = new Entry(owner, action);
    QAccessible::registerAccessibleInterface(entry);
    return entry;
}

// An entry of a menu. Qt's own description of it is private to Qt; this one says which entry
// is current and lies in the menu described below.
class MenuItemAccessible final : public ActionEntryAccessible<QMenu> {
public:
    using ActionEntryAccessible::ActionEntryAccessible;

    QMenu* menu() const { return m_owner; }

    QWindow* window() const override { return m_owner ? m_owner->windowHandle() : nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!m_action) return {};
        switch (kind) {
        // A text's part after a tab is the keys the menu shows in its shortcut column.
        case QAccessible::Name: return readable(m_action->text().section(QLatin1Char('\t'), 0, 0));
        case QAccessible::Accelerator:
            if (!m_action->shortcut().isEmpty()) return m_action->shortcut().toString(QKeySequence::NativeText);
            return m_action->text().section(QLatin1Char('\t'), 1);
        case QAccessible::Description:
            if (m_action->toolTip() != readable(m_action->text())) return m_action->toolTip();
            return m_owner ? sectionTitle(*m_owner, m_action) : QString();
        default: return {};
        }
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_owner || !m_action) return state;
        state.invisible = !m_owner->isVisible() || !m_action->isVisible();
        if (m_action->isSeparator()) return state;
        state.disabled = !m_action->isEnabled();
        state.focusable = true;
        // The entry that opened a submenu stays current in its menu; the keyboard is in the
        // submenu then.
        state.focused = QApplication::activePopupWidget() == m_owner && m_owner->activeAction() == m_action;
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        if (QMenu* submenu = m_action->menu()) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = submenu->isVisible();
        }
        return state;
    }

    QStringList actionNames() const override {
        if (!m_action || m_action->isSeparator() || !m_action->isEnabled()) return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    // As from the keyboard: the entry becomes current and runs (or opens its submenu), and the
    // menu closes as after a choice.
    void doAction(const QString& name) override {
        if (!m_owner || !m_action || !actionNames().contains(name)) return;
        m_owner->setActiveAction(m_action);
        QKeyEvent press(QEvent::KeyPress, m_action->menu() ? Qt::Key_Right : Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(m_owner, &press);
    }
};

QAccessibleInterface* itemOf(QMenu* menu, QAction* action) { return entryFor<MenuItemAccessible>(menu, action); }

// A menu: its entries are its children in the menu's own order, the one Qt's announcements of
// the current entry count in.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu* menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return static_cast<int>(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? itemOf(menu(), actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const qsizetype found = menu()->actions().indexOf(qobject_cast<QAction*>(child->object()));
        return static_cast<int>(found);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? itemOf(menu(), action) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAction* current = menu()->activeAction();
        return current ? itemOf(menu(), current) : nullptr;
    }

    // A submenu lies in the entry that opens it; a menu opened from a control, in that
    // control's window.
    QAccessibleInterface* parent() const override {
        if (QWidget* owner = ownerOf(*menu())) {
            QAccessibleInterface* owning = QAccessible::queryAccessibleInterface(owner);
            const auto at = owner->actions().indexOf(menu()->menuAction());
            if (owning && at >= 0)
                if (QAccessibleInterface* entry = owning->child(static_cast<int>(at))) return entry;
            return owning;
        }
        if (QWidget* opener = openerOf(menu())) return QAccessible::queryAccessibleInterface(hostWindow(*opener));
        return QAccessibleWidget::parent();
    }

    // Its own title when it has one; else the entry or the control that opened it.
    QString text(QAccessible::Text kind) const override {
        QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty()) return own;
        if (!menu()->title().isEmpty()) return readable(menu()->title());
        if (ownerOf(*menu())) return readable(menu()->menuAction()->text());
        QWidget* opener = openerOf(menu());
        QAccessibleInterface* opening = opener ? QAccessible::queryAccessibleInterface(opener) : nullptr;
        return opening ? opening->text(QAccessible::Name) : QString();
    }

    // The menu holds the keyboard itself only until an entry is current.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = menu()->isVisible() && !menu()->activeAction() && QApplication::activePopupWidget() == menu();
        return state;
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

// An entry of a menu bar, which opens its menu. Qt's own says it holds the keyboard whenever
// it is the bar's current entry, also while its menu is open and that menu's current entry
// holds the keyboard; a reader would then hear two things with the keyboard. This one holds
// it only while the bar itself has the keyboard (after Escape from its menu, the arrows going
// along the bar) and its menu is closed. Its role, name, other states and actions are Qt's.
class MenuBarEntryAccessible final : public ActionEntryAccessible<QMenuBar> {
public:
    using ActionEntryAccessible::ActionEntryAccessible;

    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!m_action) return {};
        switch (kind) {
        case QAccessible::Name: return readable(m_action->text());
        case QAccessible::Accelerator: return m_action->shortcut().toString(QKeySequence::NativeText);
        default: return {};
        }
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_owner || !m_action) return state;
        state.invisible = !m_owner->isVisible() || !m_action->isVisible();
        const QMenu* menu = m_action->menu();
        state.focused = m_owner->hasFocus() && m_owner->activeAction() == m_action && !(menu && menu->isVisible());
        state.hotTracked = m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, m_owner);
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        return state;
    }

    QStringList actionNames() const override {
        if (!m_action || m_action->isSeparator()) return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    // As a click on the entry: its menu opens, or closes when it is open.
    void doAction(const QString& name) override {
        if (!m_owner || !m_action || !m_action->isEnabled() || !actionNames().contains(name)) return;
        if (name == pressAction()) {
            m_action->trigger();
            return;
        }
        if (m_action->menu()->isVisible())
            m_action->menu()->hide();
        else
            m_owner->setActiveAction(m_action);
    }
};

QAccessibleInterface* entryOf(QMenuBar* bar, QAction* action) { return entryFor<MenuBarEntryAccessible>(bar, action); }

// A menu bar: its entries are its children in the bar's order. The keyboard, when the bar has
// it, is on the current entry, which says so in its place.
class MenuBarAccessible final : public QAccessibleWidget {
public:
    explicit MenuBarAccessible(QMenuBar* bar)
        : QAccessibleWidget(bar, QAccessible::MenuBar) {}

    int childCount() const override { return static_cast<int>(bar()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = bar()->actions();
        return index >= 0 && index < actions.size() ? entryOf(bar(), actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return static_cast<int>(bar()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = bar()->actionAt(bar()->mapFromGlobal(QPoint(x, y)));
        return action ? entryOf(bar(), action) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAction* current = bar()->activeAction();
        QAccessibleInterface* entry = current ? entryOf(bar(), current) : nullptr;
        return entry && entry->state().focused ? entry : nullptr;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = state.focused && !bar()->activeAction();
        return state;
    }

private:
    QMenuBar* bar() const { return static_cast<QMenuBar*>(widget()); }
};

class MenuFollower final : public QObject {
public:
    static MenuFollower* s_installed;
    ~MenuFollower() override {
        if (s_installed == this) s_installed = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) return moveToEnd(watched, static_cast<QKeyEvent*>(event));
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isWindow()) return false;
        auto& all = openers();
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [menu](const auto& each) { return !each.first || each.first == menu; }),
                  all.end());
        if (event->type() == QEvent::Show) {
            if (!ownerOf(*menu)) all.emplace_back(menu, openerFor(*menu));
            // Until an entry is current the menu itself holds the keyboard.
            if (!menu->activeAction()) announceFocus(menu);
            // Once it is open, after whatever opened it is done (a menu bar going to its next
            // menu gives the focus back to the window's control after the new menu shows).
            QTimer::singleShot(0, menu, [menu] { takeKeyboard(*menu); });
            return false;
        }
        // Once a submenu has closed, the keyboard is back on its entry; once every menu has
        // closed, where it was before them (or where the chosen entry put it).
        QTimer::singleShot(0, qApp, [] {
            if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                announceCurrent(*shown);
                return;
            }
            if (QApplication::activePopupWidget()) return;
            if (QWidget* holder = keyboardHolder()) announceFocus(holder);
        });
        return false;
    }

private:
    // A shown menu has grabbed the keyboard, but Qt moves the focus to it only at its first
    // key; until then the control below would still say it holds the keyboard. The window
    // keeps that control as its focus, which it gets back once the last menu closes.
    static void takeKeyboard(QMenu& menu) {
        if (!menu.isVisible() || QApplication::activePopupWidget() != &menu || menu.hasFocus()) return;
        menu.setFocus(Qt::PopupFocusReason);
        if (menu.activeAction()) announceCurrent(menu);
    }

    static void announceCurrent(QMenu& menu) {
        if (!QAccessible::isActive()) return;
        const auto at = menu.actions().indexOf(menu.activeAction());
        QAccessibleEvent focus(&menu, QAccessible::Focus);
        if (at >= 0) focus.setChild(static_cast<int>(at));
        QAccessible::updateAccessibility(&focus);
    }

    // Home and End make the first and the last entry that can be chosen current, as in the
    // desktop's own menus; Qt's menus move with them only while they scroll.
    static bool moveToEnd(QObject* watched, const QKeyEvent* key) {
        if ((key->key() != Qt::Key_Home && key->key() != Qt::Key_End) || key->modifiers() != Qt::NoModifier)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isVisible()) return false;
        QList<QAction*> entries = menu->actions();
        if (key->key() == Qt::Key_End) std::reverse(entries.begin(), entries.end());
        const auto choosable = [](const QAction* action) {
            return action->isVisible() && action->isEnabled() && !action->isSeparator();
        };
        const auto found = std::find_if(entries.begin(), entries.end(), choosable);
        if (found == entries.end()) return true;
        // Made current directly, an entry opens its submenu at once. Such an entry is reached
        // with an arrow from the nearest one without a submenu, as a person would, and its
        // submenu stays closed.
        const auto start = std::find_if(found, entries.end(),
                                        [&](const QAction* action) { return choosable(action) && !action->menu(); });
        if (start == entries.end()) return true;
        menu->setActiveAction(*start);
        const Qt::Key toward = key->key() == Qt::Key_End ? Qt::Key_Down : Qt::Key_Up;
        for (auto at = start; at != found && menu->activeAction() != *found; --at) {
            QKeyEvent arrow(QEvent::KeyPress, toward, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &arrow);
        }
        return true;
    }
};

MenuFollower* MenuFollower::s_installed = nullptr;

} // namespace

QAccessibleInterface* describeMenu(QMenu& menu) {
    return new MenuAccessible(&menu);
}

QAccessibleInterface* describeMenuBar(QMenuBar& bar) {
    return new MenuBarAccessible(&bar);
}

std::vector<QWidget*> menusShownOver(const QWidget* window) {
    std::vector<QWidget*> shown;
    for (const auto& [menu, opener] : openers())
        if (menu && opener && menu->isVisible() && hostWindow(*opener) == window) shown.push_back(menu);
    return shown;
}

void followMenus() {
    if (MenuFollower::s_installed || !qApp) return;
    MenuFollower::s_installed = new MenuFollower;
    MenuFollower::s_installed->setParent(qApp);
    qApp->installEventFilter(MenuFollower::s_installed);
}

} // namespace tovrin
