#include "OrvelUI/Theme/KeyboardFocus.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "OrvelCore/Theme/ScrollIntoView.hpp"
#include "OrvelUI/Theme/MenuAccessibility.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr const char* ownFocusProperty = "tovrinDrawsOwnFocus";
constexpr const char* focusFrameProperty = "tovrinFramesFocus";
constexpr const char* focusRadiusProperty = "tovrinFocusRadius";
constexpr const char* ownRingProperty = "tovrinPaintsOwnRing"; // a tab's, under its underline
constexpr const char* ringRoomProperty = "tovrinRingRoom";     // a ring this far outside the control
constexpr double outsideRingRadius = 6;                        // a rounded box, as round a tab

std::optional<QSize> ringRoom(const QWidget& control) {
    const QVariant room = control.property(ringRoomProperty);
    if (!room.isValid()) return std::nullopt;
    return room.toSize();
}

// The ring round `control` worn `room` outside it, in the control's coordinates.
QRect outsideRing(const QWidget& control, QSize room) {
    return control.rect().adjusted(-room.width(), -room.height(), room.width(), room.height());
}

QRect mappedTo(const QWidget& from, const QWidget& to, const QRect& rect) {
    return {from.mapTo(&to, rect.topLeft()), rect.size()};
}

// The widgets that hold `control`, innermost first, out to the first that has its ring whole
// inside it. Each paints the part of the ring over itself that no inner one of them covers,
// after its own painting, so that no fill of theirs (a row's tint) hides the ring.
std::vector<QWidget*> ringHolders(const QWidget& control, QSize room) {
    std::vector<QWidget*> holders;
    const QRect ring = outsideRing(control, room);
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        holders.push_back(up);
        if (up->isWindow() || up->rect().contains(mappedTo(control, *up, ring))) break;
    }
    return holders;
}

// The widget that wears the ring of `focus`: the box around it when it is a framed field.
QWidget* ringTarget(QWidget* focus) {
    for (QWidget* up = focus->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (up->property(focusFrameProperty).toBool()) return up;
    return focus;
}

bool byKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// A maker with what the widget was when it was described.
struct Maker {
    const QMetaObject* meta;
    std::type_index type;
    std::function<QAccessibleInterface*(QWidget*)> make;
};

std::map<QObject*, Maker>& makers() {
    static std::map<QObject*, Maker> table;
    return table;
}

QAccessibleInterface* makeDescribed(const QString&, QObject* object) {
    const auto found = makers().find(object);
    if (found == makers().end()) return nullptr;
    const Maker& maker = found->second;
    // A widget whose destructor has come down to a class it was not described as (the focus
    // it gives up is announced from QWidget's own destructor) is no longer what its maker
    // takes it for: the toolkit describes it as the plain widget it has become.
    const std::type_index now(typeid(*object));
    if (!object->metaObject()->inherits(maker.meta) ||
        (now == std::type_index(typeid(QWidget)) && maker.type != now))
        return nullptr;
    return maker.make(static_cast<QWidget*>(object));
}

void collectLaidOut(QLayout* layout, std::vector<QWidget*>& into) {
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        if (QWidget* widget = item->widget()) into.push_back(widget);
        else if (QLayout* inner = item->layout()) collectLaidOut(inner, into);
    }
}

// The stops under `widget` in the order of its layout, then its children placed by hand.
void collectStops(QWidget* widget, std::vector<QWidget*>& stops) {
    // Hidden and disabled parts take their places too: Tab passes over them while they are
    // hidden or disabled, and a part that shows or is enabled later (the player's bar at the
    // first play, a Connect button once a key is typed) is then where it is drawn rather than
    // after everything that was ordered without it.
    if (widget->focusPolicy() & Qt::TabFocus) stops.push_back(widget);
    std::vector<QWidget*> children;
    if (widget->layout()) collectLaidOut(widget->layout(), children);
    for (QObject* child : widget->children()) {
        auto* each = qobject_cast<QWidget*>(child);
        if (each && !each->isWindow() && std::find(children.begin(), children.end(), each) == children.end())
            children.push_back(each);
    }
    for (QWidget* child : children)
        if (child->parentWidget() == widget) collectStops(child, stops);
}

} // namespace

std::vector<QWidget*> KeyboardFocus::tabStops(QWidget& root) {
    std::vector<QWidget*> stops;
    collectStops(&root, stops);
    std::erase_if(stops, [](const QWidget* stop) { return !stop->isEnabled(); });
    return stops;
}

void KeyboardFocus::arrangeTabOrder(QWidget& root) {
    std::vector<QWidget*> stops;
    collectStops(&root, stops);
    for (std::size_t index = 1; index < stops.size(); ++index) QWidget::setTabOrder(stops[index - 1], stops[index]);
}

namespace {

// How a control is told apart from its neighbours when it is made again: its name.
QString controlName(const QWidget& control) {
    if (!control.accessibleName().isEmpty()) return control.accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
    return {};
}

} // namespace

KeyboardHandover::KeyboardHandover(QWidget* part) {
    QWidget* focus = QApplication::focusWidget();
    if (part && focus && (focus == part || part->isAncestorOf(focus))) m_held = controlName(*focus);
}

void KeyboardHandover::settle(QWidget& part, QWidget* fallback) {
    KeyboardFocus::arrangeTabOrder(*part.window());
    if (!m_held) return;
    const std::vector<QWidget*> stops = KeyboardFocus::tabStops(part);
    QWidget* next = fallback;
    for (QWidget* stop : stops)
        if (!m_held->isEmpty() && controlName(*stop) == *m_held) next = stop;
    if (!next && !stops.empty()) next = stops.front();
    if (next) next->setFocus(Qt::OtherFocusReason);
}

KeyboardFocus* KeyboardFocus::s_installed = nullptr;

// It goes with the application it was installed on; a later application gets one of its own.
KeyboardFocus::~KeyboardFocus() {
    if (s_installed == this) s_installed = nullptr;
}

void KeyboardFocus::install() {
    if (s_installed || !qApp) return;
    s_installed = new KeyboardFocus;
    s_installed->setParent(qApp);
    qApp->installEventFilter(s_installed);
}

bool KeyboardFocus::showsRingOn(const QWidget* widget) {
    return s_installed && widget && s_installed->m_keyboard && s_installed->m_target == widget;
}

void KeyboardFocus::drawsOwnFocus(QWidget& widget) { widget.setProperty(ownFocusProperty, true); }

void KeyboardFocus::framesFocus(QWidget& box) { box.setProperty(focusFrameProperty, true); }

void KeyboardFocus::ringsTab(QWidget& tab) { tab.setProperty(ownRingProperty, true); }

void KeyboardFocus::paintTabRing(QPainter& painter, const QWidget& tab) {
    if (showsRingOn(&tab)) paintRing(painter, QRectF(tab.rect()), tabTitleInset);
}

void KeyboardFocus::ringsOutside(QWidget& control, QSize room) {
    control.setProperty(ringRoomProperty, room);
}

void KeyboardFocus::repaintRing(QWidget& target) {
    target.update();
    const auto room = ringRoom(target);
    if (!room) return;
    for (QWidget* holder : ringHolders(target, *room))
        holder->update(mappedTo(target, *holder, outsideRing(target, *room)));
}

void KeyboardFocus::paintRing(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(themeColor(Theme::accent), 2));
    const QRectF inside = rect.adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(inside, std::min(radius, inside.height() / 2), std::min(radius, inside.height() / 2));
    painter.restore();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!m_keyboard) {
            m_keyboard = true;
            if (m_target) repaintRing(*m_target);
        }
        break;
    case QEvent::MouseButtonPress:
        if (m_keyboard) {
            m_keyboard = false;
            if (m_target) repaintRing(*m_target);
        }
        break;
    case QEvent::FocusIn:
        if (watched->isWidgetType())
            follow(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        break;
    case QEvent::FocusOut:
        if (m_target && watched->isWidgetType() && ringTarget(static_cast<QWidget*>(watched)) == m_target) {
            QWidget* old = m_target;
            m_target = nullptr;
            repaintRing(*old);
        }
        break;
    case QEvent::Paint:
        if (!m_painting && m_keyboard && m_target && watched != m_target && watched->isWidgetType()) {
            if (const auto room = ringRoom(*m_target)) {
                const std::vector<QWidget*> holders = ringHolders(*m_target, *room);
                const auto holder = std::find(holders.begin(), holders.end(), watched);
                if (holder == holders.end()) break;
                m_painting = true;
                QCoreApplication::sendEvent(*holder, event);
                m_painting = false;
                QPainter painter(*holder);
                QRegion over((*holder)->rect());
                if (holder != holders.begin()) {
                    const QWidget* inner = *(holder - 1); // paints its own part, over its own fill
                    over -= QRect(inner->mapTo(*holder, QPoint(0, 0)), inner->size());
                }
                painter.setClipRegion(over);
                paintRing(painter, QRectF(mappedTo(*m_target, **holder, outsideRing(*m_target, *room))),
                          outsideRingRadius);
                return true;
            }
        }
        if (!m_painting && m_keyboard && watched == m_target && !m_target->property(ownFocusProperty).toBool() &&
            !m_target->property(ownRingProperty).toBool() && !ringRoom(*m_target)) {
            QWidget* widget = m_target;
            // The widget paints itself first, through its own filters as ever; the ring goes over it.
            m_painting = true;
            QCoreApplication::sendEvent(widget, event);
            m_painting = false;
            paintOn(*widget);
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::follow(QWidget* focus, Qt::FocusReason reason) {
    if (byKeyboard(reason)) m_keyboard = true;
    else if (reason == Qt::MouseFocusReason) m_keyboard = false;
    QWidget* target = ringTarget(focus);
    if (m_target && m_target != target) repaintRing(*m_target);
    // A popup that holds the keyboard itself, a menu above all, shows its current item: a
    // ring would go round the whole popup.
    if (target->isWindow() && target->windowType() == Qt::Popup) {
        m_target = nullptr;
        return;
    }
    m_target = target;
    repaintRing(*target);
    if (!m_keyboard || target->property(ownFocusProperty).toBool()) return;
    QPointer<QWidget> shown = target;
    // After the scroll area's own reaction to the move, which knows nothing of docked bars.
    QTimer::singleShot(0, target, [shown] {
        if (!shown) return;
        const auto room = ringRoom(*shown);
        bringIntoView(shown, room ? outsideRing(*shown, *room) : shown->rect());
    });
}

void KeyboardFocus::paintOn(QWidget& widget) {
    QPainter painter(&widget);
    const QRectF bounds(widget.rect());
    const QVariant radius = widget.property(focusRadiusProperty);
    paintRing(painter, bounds, radius.isValid() ? radius.toDouble() : (bounds.height() <= 34 ? bounds.height() / 2 : 8));
}

void KeyboardFocus::bringIntoView(QWidget* widget, const QRect& rect) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget)) continue;
        QWidget* page = area->widget();
        QWidget* viewport = area->viewport();
        const int partTop = widget->mapTo(page, rect.topLeft()).y();
        const int partBottom = partTop + rect.height();
        const int bandTop = page->mapFrom(viewport, QPoint(0, 0)).y();
        int bandBottom = bandTop + viewport->height();
        // What stands over the foot of the area (the docked Ask bar, its fade) hides the page.
        if (QWidget* holder = area->parentWidget()) {
            const QRect shown(viewport->mapTo(holder, QPoint(0, 0)), viewport->size());
            bool above = false;
            for (QObject* child : holder->children()) {
                if (child == area) {
                    above = true;
                    continue;
                }
                auto* sibling = qobject_cast<QWidget*>(child);
                if (!above || !sibling || !sibling->isVisible() || sibling->isWindow()) continue;
                const QRect over = sibling->geometry();
                if (!over.intersects(shown) || over.bottom() < shown.bottom() || over.top() <= shown.top()) continue;
                bandBottom = std::min(bandBottom, bandTop + (over.top() - shown.top()));
            }
        }
        QScrollBar* bar = area->verticalScrollBar();
        const int next = scrollOffsetToShow(bar->value(), bar->maximum(), partTop, partBottom, bandTop, bandBottom);
        if (next != bar->value()) bar->setValue(next);
    }
}

// Accessible items ------------------------------------------------------------------------------

ItemAccessible::ItemAccessible(QWidget* widget, Behaviour behaviour)
    : QAccessibleWidget(widget, behaviour.role)
    , m_behaviour(std::move(behaviour)) {}

QAccessible::State ItemAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    if (m_behaviour.focused) state.focused = m_behaviour.focused();
    if (m_behaviour.selected) {
        state.selectable = true;
        state.selected = m_behaviour.selected();
    }
    return state;
}

QStringList ItemAccessible::actionNames() const {
    QStringList names;
    if (m_behaviour.press) names << pressAction();
    // A place or a tab that can be chosen is also toggled on, as a checkable button was.
    if (m_behaviour.press && m_behaviour.selected) names << toggleAction();
    if (m_behaviour.showMenu) names << showMenuAction();
    return names;
}

void ItemAccessible::doAction(const QString& action) {
    if ((action == pressAction() || action == toggleAction()) && m_behaviour.press) m_behaviour.press();
    else if (action == showMenuAction() && m_behaviour.showMenu) m_behaviour.showMenu();
}

void describeForAccessibility(QWidget& widget, std::function<QAccessibleInterface*(QWidget*)> make) {
    // Last in, first asked: ahead of the widgets' own factory and any installed since.
    QAccessible::removeFactory(&makeDescribed);
    QAccessible::installFactory(&makeDescribed);
    // The widget's base may have been described already while it was being made (an
    // accessibility event of its constructor), or by an earlier maker: that description gives
    // way to the one this maker makes.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    makers().insert_or_assign(&widget, Maker{widget.metaObject(), std::type_index(typeid(widget)), std::move(make)});
    QObject::connect(&widget, &QObject::destroyed, [object = static_cast<QObject*>(&widget)] { makers().erase(object); });
}

std::optional<ListCursor::Key> listCursorKey(const QKeyEvent& event) {
    using Key = ListCursor::Key;
    std::optional<Key> key;
    switch (event.key()) {
    case Qt::Key_Up: key = Key::up; break;
    case Qt::Key_Down: key = Key::down; break;
    case Qt::Key_Home: key = Key::home; break;
    case Qt::Key_End: key = Key::end; break;
    case Qt::Key_PageUp: key = Key::pageUp; break;
    case Qt::Key_PageDown: key = Key::pageDown; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = Key::activate; break;
    case Qt::Key_Menu: key = Key::menu; break;
    case Qt::Key_F10:
        if (event.modifiers() & Qt::ShiftModifier) key = Key::menu;
        break;
    default: break;
    }
    const bool plain = !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (key && !plain && *key != Key::menu) return std::nullopt;
    return key;
}

void describeAsPageTab(QAbstractButton& tab) {
    describeForAccessibility(tab, [](QWidget* widget) -> QAccessibleInterface* {
        auto* button = static_cast<QAbstractButton*>(widget);
        return new ItemAccessible(button, {.role = QAccessible::PageTab,
                                           .selected = [button] { return button->isChecked(); },
                                           .press = [button] { button->click(); }});
    });
}

void describeAsPageTabList(QWidget& row) {
    describeForAccessibility(row, [](QWidget* widget) -> QAccessibleInterface* {
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    });
}

namespace {

class BarlessScrollAreaAccessible final : public ItemAccessible {
public:
    explicit BarlessScrollAreaAccessible(QAbstractScrollArea* area)
        : ItemAccessible(area, {.role = QAccessible::Pane}) {}

    int childCount() const override { return viewport() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && viewport() ? QAccessible::queryAccessibleInterface(viewport()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && viewport() && child->object() == viewport() ? 0 : -1;
    }

private:
    QWidget* viewport() const { return static_cast<QAbstractScrollArea*>(widget())->viewport(); }
};

} // namespace

void describeBarlessScrollArea(QAbstractScrollArea& area, const QString& name) {
    area.setAccessibleName(name);
    describeForAccessibility(area, [](QWidget* widget) -> QAccessibleInterface* {
        return new BarlessScrollAreaAccessible(static_cast<QAbstractScrollArea*>(widget));
    });
}

void describeScrollingPanel(QAbstractScrollArea& area, const QString& name) {
    area.setAccessibleName(name);
    describeForAccessibility(area, [](QWidget* widget) -> QAccessibleInterface* {
        return new ItemAccessible(widget, {.role = QAccessible::Pane});
    });
}

namespace {

// A dialog's row of buttons lends the keyboard to its default button. Qt's description of the
// row then says that it holds the keyboard as well, and a screen reader meets an unnamed panel
// beside the button: the row is a panel of buttons that never holds the keyboard itself.
class ButtonRowAccessible final : public QAccessibleWidget {
public:
    explicit ButtonRowAccessible(QWidget* row)
        : QAccessibleWidget(row, QAccessible::Grouping) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = QApplication::focusWidget() == widget();
        return state;
    }
};

// The view inside a scroll area lends the keyboard to its area (a text field, a scrolling
// panel), and Qt's description of the view then says that it holds the keyboard as well: a
// screen reader meets a bare, unnamed filler beside the field or panel. The view holds the
// keyboard only when it is the focused widget itself.
class ScrollViewAccessible final : public QAccessibleWidget {
public:
    explicit ScrollViewAccessible(QWidget* view)
        : QAccessibleWidget(view) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = QApplication::focusWidget() == widget();
        return state;
    }
};

bool isScrollView(const QWidget& widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

// The popovers that are described, each with the control it belongs to.
std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>>& popovers() {
    static std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> all;
    return all;
}

// The popovers shown over `window`, in the order they were made.
std::vector<QWidget*> popoversOf(const QWidget* window) {
    std::vector<QWidget*> shown;
    for (const auto& [popover, anchor] : popovers())
        if (popover && anchor && popover->isVisible() && anchor->window() == window) shown.push_back(popover);
    return shown;
}

// The popovers and the menus shown over `window`: popovers first, in the order they were
// made, then menus in the order they opened.
std::vector<QWidget*> popupsOf(const QWidget* window) {
    std::vector<QWidget*> shown = popoversOf(window);
    const std::vector<QWidget*> menus = menusShownOver(window);
    shown.insert(shown.end(), menus.begin(), menus.end());
    return shown;
}

// A window, with the popovers and menus shown over it after its own children.
class WindowAccessible final : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, QAccessible::Role role)
        : QAccessibleWidget(window, role) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(popupsOf(widget()).size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const auto shown = popupsOf(widget());
        const auto at = static_cast<std::size_t>(index - own);
        return at < shown.size() ? QAccessible::queryAccessibleInterface(shown[at]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto shown = popupsOf(widget());
        const auto found = child ? std::find(shown.begin(), shown.end(), child->object()) : shown.end();
        if (found != shown.end()) return QAccessibleWidget::childCount() + static_cast<int>(found - shown.begin());
        return QAccessibleWidget::indexOfChild(child);
    }
};

class PopoverAccessible final : public QAccessibleWidget {
public:
    PopoverAccessible(QWidget* popover, QWidget* anchor)
        : QAccessibleWidget(popover, QAccessible::Dialog)
        , m_anchor(anchor) {}

    QString text(QAccessible::Text kind) const override {
        QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty() || !m_anchor) return own;
        QAccessibleInterface* anchor = QAccessible::queryAccessibleInterface(m_anchor);
        return anchor ? anchor->text(QAccessible::Name) : QString();
    }
    QAccessibleInterface* parent() const override {
        if (!m_anchor) return QAccessibleWidget::parent();
        return QAccessible::queryAccessibleInterface(m_anchor->window());
    }

private:
    QPointer<QWidget> m_anchor;
};

// Qt asks each factory for every class of a widget's chain, its own class first; this one
// answers for the bare widget only once the walk is down to it, so any class with a
// description of its own keeps it. Qt's own answer there is a filler, which a screen reader
// passes over as a window.
QAccessibleInterface* describeWindow(const QString& className, QObject* object) {
    if (!object->isWidgetType()) return nullptr;
    if (className == QLatin1String("QDialogButtonBox")) return new ButtonRowAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("QMenu")) return describeMenu(*static_cast<QMenu*>(object));
    if (className == QLatin1String("QMenuBar")) return describeMenuBar(*static_cast<QMenuBar*>(object));
    if (className != QLatin1String("QWidget")) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (isScrollView(*widget)) return new ScrollViewAccessible(widget);
    if (!widget->isWindow()) return nullptr;
    switch (widget->windowType()) {
    // The floating pills are tool windows: a window still, one without a frame of its own.
    case Qt::Window:
    case Qt::Tool: return new WindowAccessible(widget, QAccessible::Window);
    case Qt::Dialog:
    case Qt::Sheet: return new WindowAccessible(widget, QAccessible::Dialog);
    default: return nullptr; // a popup or a tooltip, as Qt describes it
    }
}

} // namespace

void describeWindowsForAccessibility() {
    // After the application's own factory, to be asked ahead of it, also after a new application.
    QAccessible::removeFactory(&describeWindow);
    QAccessible::installFactory(&describeWindow);
    followMenus();
}

void describeAsPopover(QWidget& popover, QWidget& anchor) {
    auto& all = popovers();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& each) { return !each.first; }), all.end());
    all.emplace_back(&popover, &anchor);
    describeForAccessibility(popover, [anchor = QPointer<QWidget>(&anchor)](QWidget* widget) -> QAccessibleInterface* {
        return new PopoverAccessible(widget, anchor);
    });
}

void announceFocus(QWidget* widget) {
    if (!widget || !QAccessible::isActive()) return;
    QAccessibleEvent focus(widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

namespace {

// The widgets whose next report of taking the keyboard is held back, and the handler of
// accessibility events that was in place before ours, while ours is.
std::vector<QPointer<QObject>>& withheldFocus() {
    static std::vector<QPointer<QObject>> all;
    return all;
}
QAccessible::UpdateHandler handlerBefore = nullptr;
bool holdingBack = false;

void holdBackFocus(QAccessibleEvent* event);

void stopHoldingBack() {
    if (!holdingBack) return;
    QAccessible::installUpdateHandler(handlerBefore);
    handlerBefore = nullptr;
    holdingBack = false;
}

void forget(QObject* object) {
    auto& all = withheldFocus();
    std::erase_if(all, [object](const QPointer<QObject>& each) { return !each || each == object; });
    if (all.empty()) stopHoldingBack();
}

void holdBackFocus(QAccessibleEvent* event) {
    auto& all = withheldFocus();
    if (event->type() == QAccessible::Focus && event->child() < 0 &&
        std::find(all.begin(), all.end(), event->object()) != all.end()) {
        forget(event->object());
        return;
    }
    if (handlerBefore) {
        handlerBefore(event);
        return;
    }
    // On to the bridge, as if no handler were in place. Qt applies a change of a table's rows to
    // the table's description before it calls a handler, and would apply it again here: this
    // handler is in place only within a move of the keyboard, in which no table changes.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&holdBackFocus);
}

void holdBackNextFocus(QObject& object) {
    if (!QAccessible::isActive()) return;
    withheldFocus().emplace_back(&object);
    if (holdingBack) return;
    handlerBefore = QAccessible::installUpdateHandler(&holdBackFocus);
    holdingBack = true;
}

} // namespace

void announceFocusOnPart(QWidget& holder, QWidget& part) {
    announceFocus(&part);
    holdBackNextFocus(holder);
    // Qt reports the keyboard on the holder right after its focus-in event, within the same
    // turn; a focus-in without that report leaves nothing held back past it.
    QTimer::singleShot(0, &holder, [object = QPointer<QObject>(&holder)] {
        if (object) forget(object);
    });
}

void releaseKeyboardQuietly(QWidget& holder) {
    holdBackNextFocus(holder);
    holder.clearFocus();
    forget(&holder);
}

} // namespace tovrin
