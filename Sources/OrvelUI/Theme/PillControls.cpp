#include "OrvelUI/Theme/PillControls.hpp"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr double pillDisabledOpacity = 0.35;

// The room round a row's box (or chevron) and name, inside the keyboard's ring, and a row's
// height and the rows' pitch.
constexpr int rowInset = ThemeCheckBox::inset; // a language row is the theme's check box
constexpr int rowHeight = 24;
constexpr int rowSpacing = 2;
constexpr double rowRingRadius = 6;

LanguageChecklist* checklistOf(const QWidget* row) {
    for (QWidget* up = row->parentWidget(); up; up = up->parentWidget())
        if (auto* list = qobject_cast<LanguageChecklist*>(up)) return list;
    return nullptr;
}

bool wearsRing(const QWidget* row) {
    const LanguageChecklist* list = checklistOf(row);
    return list && list->ringsRow(row);
}

// How a row of the checklist reads to a screen reader: a child of the list itself (not of the
// page inside the scroll area), focused while it is the keyboard's row.
class ChecklistRowAccessible : public ItemAccessible {
public:
    ChecklistRowAccessible(QAbstractButton* row, QAccessible::Role role)
        : ItemAccessible(row, {.role = role,
                               .focused = [row] {
                                   const LanguageChecklist* list = checklistOf(row);
                                   return list && list->hasFocus() && list->currentRow() == row;
                               },
                               .press = [row] { row->click(); }}) {}

    QAccessibleInterface* parent() const override {
        if (LanguageChecklist* list = checklistOf(widget())) return QAccessible::queryAccessibleInterface(list);
        return ItemAccessible::parent();
    }
};

// A language: a check box, ticked while it is spoken.
class LanguageRowAccessible final : public ChecklistRowAccessible {
public:
    explicit LanguageRowAccessible(QCheckBox* row)
        : ChecklistRowAccessible(row, QAccessible::CheckBox)
        , m_row(row) {}

    QAccessible::State state() const override {
        QAccessible::State state = ChecklistRowAccessible::state();
        state.checkable = true;
        state.checked = m_row->isChecked();
        return state;
    }

private:
    QCheckBox* m_row;
};

// The "More Languages" group: a button that opens and closes the languages under it.
class GroupRowAccessible final : public ChecklistRowAccessible {
public:
    explicit GroupRowAccessible(QAbstractButton* row)
        : ChecklistRowAccessible(row, QAccessible::Button)
        , m_row(row) {}

    QAccessible::State state() const override {
        QAccessible::State state = ChecklistRowAccessible::state();
        state.expandable = true;
        state.expanded = m_row->isChecked();
        state.collapsed = !m_row->isChecked();
        return state;
    }

private:
    QAbstractButton* m_row;
};

// The list: its children are its rows, in order, whatever widgets hold them.
class ChecklistAccessible final : public ItemAccessible {
public:
    explicit ChecklistAccessible(LanguageChecklist* list)
        : ItemAccessible(list, {.role = QAccessible::List,
                                // The keyboard is on the current row, which says so itself.
                                .focused = [list] { return list->hasFocus() && !list->currentRow(); }})
        , m_list(list) {}

    int childCount() const override { return static_cast<int>(m_list->keyboardRows().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& rows = m_list->keyboardRows();
        if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(rows[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& rows = m_list->keyboardRows();
        const auto found = std::find(rows.begin(), rows.end(), child ? child->object() : nullptr);
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    }

private:
    LanguageChecklist* m_list;
};

// A language of the checklist: the theme's check box, a row of the list, which rings it.
class LanguageRow final : public ThemeCheckBox {
public:
    LanguageRow(const QString& name, QWidget* parent)
        : ThemeCheckBox(name, parent) {
        describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
            return new LanguageRowAccessible(static_cast<QCheckBox*>(widget));
        });
        setAccessibleName(name);
        setFont(themeFont(Theme::body));
        setFocusPolicy(Qt::NoFocus); // the list is the keyboard's stop
        setFixedHeight(rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {ThemeCheckBox::sizeHint().width(), rowHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        ThemeCheckBox::paintEvent(event);
        if (!wearsRing(this)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KeyboardFocus::paintRing(painter, QRectF(rect()), rowRingRadius);
    }
};

// A thin rule between groups of the checklist, 2 points of room above and below.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(rowInset, 2, width() - 2 * rowInset, 1), themeColor(Theme::border));
    }
};

// The disclosure of the "More Languages" group: a chevron that turns and the title.
class Disclosure : public ThemedButton {
public:
    Disclosure(const QString& title, bool open, QWidget* parent)
        : ThemedButton(parent) {
        describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
            return new GroupRowAccessible(static_cast<QAbstractButton*>(widget));
        });
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setChecked(open);
        setFont(themeFont(Theme::body));
        setFocusPolicy(Qt::NoFocus); // the list is the keyboard's stop
        setFixedHeight(rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        painter.translate(rowInset + 5, height() / 2.0);
        if (!isChecked()) painter.rotate(-90);
        drawSymbol(painter, "chevron.down", QRectF(-4, -4, 8, 8), themeColor(Theme::secondaryInk), 1.6);
        painter.restore();
        painter.setFont(font());
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRectF(rowInset + 16, 0, width() - rowInset - 16, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        if (wearsRing(this)) KeyboardFocus::paintRing(painter, QRectF(rect()), rowRingRadius);
    }
};

// The visible drop-downs of `window` called `name`, in the order they were made.
std::vector<PillMenu*> menusCalled(QWidget& window, const QString& name) {
    std::vector<PillMenu*> found;
    for (PillMenu* menu : window.findChildren<PillMenu*>())
        if (menu->isVisible() && menu->accessibleName() == name) found.push_back(menu);
    return found;
}

// Where the keyboard goes once a menu closes. A choice may have built the page around the
// drop-down anew (what it shows changed): the keyboard goes back to the drop-down in its new
// place, the `ordinal`-th of that name, and not on to whatever control of the window comes
// next, so that the person hears the value they chose and goes on from there. A window or
// sheet that the choice opened keeps the keyboard.
void returnFocusAfterMenu(const QPointer<PillMenu>& menu, const QPointer<QWidget>& window, const QString& name,
                          std::size_t ordinal, Qt::FocusReason reason) {
    if (!window || (menu && menu->isVisible())) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != window) return;
    const auto again = menusCalled(*window, name);
    if (again.empty()) return;
    PillMenu* target = again[std::min(ordinal, again.size() - 1)];
    if (focus != target) target->setFocus(reason);
}

} // namespace

PillButton::PillButton(const std::string& title, bool primary, ControlSize size, QWidget* parent)
    : ThemedButton(parent)
    , m_primary(primary)
    , m_size(size) {
    setText(localizedText(title));
    setFont(themeFont(13, FontStyle::Weight::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PillButton::sizeHint() const {
    const bool large = m_size == ControlSize::large;
    return {fontMetrics().horizontalAdvance(text()) + 2 * (large ? 22 : 12), large ? 36 : 28};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity(pillDisabledOpacity));
    const QRectF bounds = rect();
    if (m_primary) {
        QColor fill = themeColor(Theme::ink);
        if (isDown()) fill.setAlphaF(0.8f);
        painter.fillPath(capsulePath(bounds), fill);
    } else {
        if (isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
        strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
    }
    painter.setFont(font());
    painter.setPen(themeColor(m_primary ? Theme::page : Theme::ink));
    painter.drawText(bounds, Qt::AlignCenter, text());
}

PillLabel::PillLabel(const std::string& title, bool chevron, QWidget* parent)
    : QWidget(parent)
    , m_title(localizedText(title))
    , m_chevron(chevron) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QSize PillLabel::sizeFor(const QString& title, bool chevron) {
    const int text = QFontMetrics(themeFont(Theme::body)).horizontalAdvance(title);
    return {text + (chevron ? 6 + 8 : 0) + 24, 28};
}

QSize PillLabel::sizeHint() const { return sizeFor(m_title, m_chevron); }

void PillLabel::paint(QPainter& painter, const QRectF& bounds, const QString& title, bool chevron) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = themeFont(Theme::body);
    const double text = QFontMetrics(font).horizontalAdvance(title);
    painter.setFont(font);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRectF(bounds.left() + 12, bounds.top(), text + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    if (chevron)
        drawSymbol(painter, "chevron.down", QRectF(bounds.left() + 12 + text + 6, bounds.center().y() - 4, 8, 8),
                   themeColor(Theme::secondaryInk), 1.6);
    strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_title, m_chevron);
}

PillMenu::PillMenu(const std::string& title, std::function<void(QMenu& menu)> content, QWidget* parent,
                   Purpose purpose)
    : PillMenu(AsWritten{localizedText(title)}, std::move(content), parent, purpose) {}

PillMenu::PillMenu(AsWritten title, std::function<void(QMenu& menu)> content, QWidget* parent, Purpose purpose)
    : ThemedButton(parent)
    , m_title(std::move(title.text))
    , m_content(std::move(content))
    , m_purpose(purpose) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        auto menu = buildMenu();
        // A choice can take this drop-down away with the page it is on: from here on only
        // what is kept below is used.
        const QPointer<PillMenu> self(this);
        const QPointer<QWidget> window(this->window());
        const QString name = accessibleName();
        const auto same = menusCalled(*window, name);
        const auto ordinal = std::size_t(std::find(same.begin(), same.end(), this) - same.begin());
        const Qt::FocusReason reason = KeyboardFocus::showsRingOn(this) ? Qt::TabFocusReason : Qt::OtherFocusReason;
        // A menu of actions opened from the keyboard has its first action current, so that
        // Return runs it at once; a menu of values waits for the arrows, as a drop-down does.
        if (m_purpose == Purpose::offersActions && reason == Qt::TabFocusReason) {
            QTimer::singleShot(0, menu.get(), [shown = menu.get()] {
                for (QAction* action : shown->actions())
                    if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
                        shown->setActiveAction(action);
                        return;
                    }
            });
        }
        menu->exec(mapToGlobal(QPoint(0, height())));
        returnFocusAfterMenu(self, window, name, ordinal, reason);
        // A page that is built anew on a later turn.
        if (window)
            QTimer::singleShot(0, window, [=] { returnFocusAfterMenu(self, window, name, ordinal, reason); });
    });
}

namespace {

// A drop-down: its name is the job, its value (and description, which every screen reader
// reads out) the choice it shows.
class ChoiceMenuAccessible final : public ItemAccessible {
public:
    explicit ChoiceMenuAccessible(PillMenu* menu)
        : ItemAccessible(menu, {.role = QAccessible::ComboBox, .press = [menu] { menu->click(); }})
        , m_menu(menu) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value || kind == QAccessible::Description) return m_menu->title();
        return ItemAccessible::text(kind);
    }

private:
    PillMenu* m_menu;
};

} // namespace

void PillMenu::nameAsChoice(const QString& name) {
    setAccessibleName(name);
    setAccessibleDescription(m_title);
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        return new ChoiceMenuAccessible(static_cast<PillMenu*>(widget));
    });
}

std::unique_ptr<QMenu> PillMenu::buildMenu() const {
    auto menu = std::make_unique<QMenu>();
    if (m_content) m_content(*menu);
    return menu;
}

QSize PillMenu::sizeHint() const { return PillLabel::sizeFor(m_title, true); }

void PillMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(enabledOpacity());
    PillLabel::paint(painter, rect(), m_title, true);
}

PillRow::PillRow(const std::string& label, std::optional<std::string> detail, QWidget* control, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new ThemeText(localizedText(label), Theme::body, Theme::ink, this));
    if (detail) {
        auto* explanation = new ThemeText(localizedText(*detail), Theme::caption, Theme::secondaryInk, this);
        explanation->setWordWrap(true);
        // A wrapped label would give way down to its longest word: beside a wide control the
        // explanation keeps room for a few words a line, and the control gives way instead.
        constexpr int readableWidth = 120;
        const int natural = static_cast<int>(
            std::ceil(QFontMetricsF(explanation->font()).horizontalAdvance(explanation->text())));
        explanation->setMinimumWidth(std::min(natural, readableWidth));
        column->addWidget(explanation);
    }
    row->addLayout(column, 1);
    row->addSpacing(16);
    control->setParent(this);
    if (auto* menu = qobject_cast<PillMenu*>(control); menu && menu->purpose() == PillMenu::Purpose::choosesValue)
        menu->nameAsChoice(localizedText(label));
    row->addWidget(control, 0, Qt::AlignVCenter);
}

LanguageChecklist::LanguageChecklist(std::vector<std::string> ticked, std::function<void(const std::string& code)> toggle,
                                     QWidget* footer, LanguageMenu menu, QWidget* parent)
    : QScrollArea(parent)
    , m_ticked(std::move(ticked))
    , m_toggle(std::move(toggle))
    , m_footer(footer)
    , m_menu(std::move(menu))
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content)) {
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        return new ChecklistAccessible(static_cast<LanguageChecklist*>(widget));
    });
    setAccessibleName(localizedText("Spoken languages"));
    setFixedSize(240, 340);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One stop of the keyboard, which shows its current row itself.
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::drawsOwnFocus(*this);
    // The rows take the list's whole width, however wide it was when they were made.
    setWidgetResizable(true);
    m_column->setContentsMargins(14 - rowInset, 14, 14 - rowInset, 14);
    m_column->setSpacing(rowSpacing);
    setWidget(m_content);
    // The list lies on the page of its window (setWidget turns the fill on).
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    if (m_footer) m_footer->setParent(m_content);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { rebuild(); });
    rebuild();
}

void LanguageChecklist::setTicked(std::vector<std::string> ticked) {
    m_ticked = std::move(ticked);
    // Only the ticks change: the rows stay, and with them the current row and the scroll position.
    std::map<QString, bool> ticks;
    for (const ChecklistItem& item : checklistItems(m_menu, m_ticked, m_showsMore, interfaceLanguage()))
        if (item.kind == ChecklistItem::Kind::language) ticks[qtText(item.id)] = item.ticked;
    for (QCheckBox* box : rows())
        if (const auto found = ticks.find(box->objectName()); found != ticks.end()) box->setChecked(found->second);
}

void LanguageChecklist::setShowsMore(bool showsMore) {
    m_showsMore = showsMore;
    rebuild();
}

std::vector<QCheckBox*> LanguageChecklist::rows() const {
    std::vector<QCheckBox*> found;
    for (QObject* child : m_content->children())
        if (auto* box = qobject_cast<QCheckBox*>(child)) found.push_back(box);
    return found;
}

QAbstractButton* LanguageChecklist::currentRow() const {
    const auto id = m_cursor.currentID();
    if (!id) return nullptr;
    for (QAbstractButton* row : m_keyboardRows)
        if (row->objectName() == qtText(*id)) return row;
    return nullptr;
}

bool LanguageChecklist::ringsRow(const QWidget* row) const {
    return row && hasFocus() && currentRow() == row && KeyboardFocus::showsRingOn(this);
}

void LanguageChecklist::rowsChanged() {
    for (QAbstractButton* row : m_keyboardRows) row->update();
}

void LanguageChecklist::showCurrent() {
    rowsChanged();
    QAbstractButton* row = currentRow();
    if (!row) return;
    // Clear of the bar docked over the foot of the page, once the rows are laid out.
    QPointer<QAbstractButton> shown = row;
    QTimer::singleShot(0, this, [this, shown] {
        if (!shown || currentRow() != shown) return;
        KeyboardFocus::bringIntoView(shown, shown->rect());
        if (hasFocus()) announceFocus(shown);
    });
}

void LanguageChecklist::keyPressEvent(QKeyEvent* event) {
    using Key = ChecklistCursor::Key;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    std::optional<Key> key;
    if (event->key() == Qt::Key_Space) {
        if (plain) key = Key::toggle;
    } else if (const auto moving = listCursorKey(*event)) {
        switch (*moving) {
        case ListCursor::Key::up: key = Key::up; break;
        case ListCursor::Key::down: key = Key::down; break;
        case ListCursor::Key::home: key = Key::home; break;
        case ListCursor::Key::end: key = Key::end; break;
        case ListCursor::Key::pageUp: key = Key::pageUp; break;
        case ListCursor::Key::pageDown: key = Key::pageDown; break;
        case ListCursor::Key::activate: key = Key::toggle; break;
        case ListCursor::Key::menu: break;
        }
    }
    if (!key) {
        // Not the scroll area's own keys: the rows move, the page does not scroll under them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int page = std::max(1, viewport()->height() / (rowHeight + rowSpacing) - 1);
    const ChecklistCursor::Outcome outcome = m_cursor.press(*key, static_cast<std::size_t>(page));
    switch (outcome.command) {
    case ChecklistCursor::Command::none: break;
    case ChecklistCursor::Command::move: showCurrent(); break;
    case ChecklistCursor::Command::toggleLanguage:
        // The owner's list decides the tick, as for a click.
        if (m_toggle) m_toggle(outcome.code);
        break;
    case ChecklistCursor::Command::toggleGroup:
        setShowsMore(!m_showsMore);
        showCurrent();
        break;
    }
}

void LanguageChecklist::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    showCurrent();
}

void LanguageChecklist::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    rowsChanged();
}

void LanguageChecklist::rebuild() {
    const int scrolled = verticalScrollBar()->value();
    m_keyboardRows.clear();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_footer) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    for (QCheckBox* box : rows()) { // those of the "More Languages" group
        box->hide();
        box->setParent(nullptr);
        box->deleteLater();
    }
    const auto items = checklistItems(m_menu, m_ticked, m_showsMore, interfaceLanguage());
    m_cursor.setItems(items);
    QVBoxLayout* moreColumn = nullptr;
    for (const ChecklistItem& item : items) {
        switch (item.kind) {
        case ChecklistItem::Kind::language: {
            auto* box = new LanguageRow(qtText(item.name), m_content);
            box->setObjectName(qtText(item.id));
            box->setChecked(item.ticked);
            // The owner's list decides the tick: a click only asks, and makes its row current.
            connect(box, &QCheckBox::clicked, this, [this, box, id = item.id, code = item.code](bool checked) {
                box->setChecked(!checked);
                m_cursor.setCurrent(id);
                rowsChanged();
                if (m_toggle) m_toggle(code);
            });
            if (moreColumn) moreColumn->addWidget(box);
            else m_column->addWidget(box);
            box->show();
            m_keyboardRows.push_back(box);
            break;
        }
        case ChecklistItem::Kind::divider: {
            auto* divider = new Divider(m_content);
            m_column->addWidget(divider);
            divider->show();
            break;
        }
        case ChecklistItem::Kind::moreGroup: {
            auto* disclosure = new Disclosure(qtText(item.name), item.ticked, m_content);
            disclosure->setObjectName(qtText(item.id));
            connect(disclosure, &QAbstractButton::clicked, this, [this, id = item.id] {
                m_cursor.setCurrent(id);
                QMetaObject::invokeMethod(this, [this] { setShowsMore(!m_showsMore); }, Qt::QueuedConnection);
            });
            m_column->addWidget(disclosure);
            disclosure->show();
            m_keyboardRows.push_back(disclosure);
            if (item.ticked) {
                moreColumn = new QVBoxLayout;
                moreColumn->setSpacing(rowSpacing);
                moreColumn->setContentsMargins(0, rowSpacing, 0, 0);
                m_column->addLayout(moreColumn);
            }
            break;
        }
        }
    }
    if (m_footer) m_column->addWidget(m_footer);
    m_column->addStretch(1); // a short list keeps its rows together at the top
    // The list takes the rows' height now, so that the scroll position can be put back.
    QCoreApplication::sendPostedEvents(m_content, QEvent::LayoutRequest);
    verticalScrollBar()->setValue(scrolled);
    // A screen reader learns that the list holds other rows now.
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

} // namespace tovrin
