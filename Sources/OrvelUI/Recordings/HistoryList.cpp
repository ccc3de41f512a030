#include "OrvelUI/Recordings/HistoryList.hpp"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HistoryRows.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelUI/Meetings/MeetingBadgeView.hpp"
#include "OrvelUI/Recordings/RecordingsSymbols.hpp"
#include "OrvelUI/Recordings/SourceIcon.hpp"
#include "OrvelUI/Theme/TabularDigits.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// The row's content lines up with the list's column; its hover fill reaches 8 points past it
// on both sides.
constexpr int outset = HistoryList::outset;
constexpr int iconSide = 28;

DynamicColor toneColor(HistoryRows::LinePart::Tone tone) {
    switch (tone) {
    case HistoryRows::LinePart::Tone::danger: return Theme::accent;
    case HistoryRows::LinePart::Tone::accent: return Theme::accent;
    case HistoryRows::LinePart::Tone::secondary: break;
    }
    return Theme::secondaryInk;
}

const QFont& addToTeamFont() {
    static const QFont font = themeFont(11, FontStyle::Weight::medium);
    return font;
}

} // namespace

// The row's "Add to Team" capsule. It stays on the accessibility bus while the recording can be
// shared, so a screen reader reaches it, and the keyboard reaches the current row's, but it
// shows, and takes the pointer, only while the pointer is over the row, the row is the
// keyboard's or the button has the focus.
class AddToTeamButton final : public ThemedButton {
public:
    AddToTeamButton(const QString& name, std::function<bool()> shown, QWidget* parent)
        : ThemedButton(parent)
        , m_shown(std::move(shown)) {
        // Only the current row's button is a stop (its row makes it one): Tab goes from the list
        // to it, and on past the list.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(localizedText("Share with the team"));
        KeyboardFocus::drawsOwnFocus(*this); // its outline turns accent and thicker
        setText(localizedText("Add to") + QChar(' ') + localizedText("Team"));
        setAccessibleName(name); // with its row's recording: each row holds one
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(addToTeamFont());
        const double width = 9 + metrics.horizontalAdvance(localizedText("Add to")) + 4 + 9 + 4 +
                             metrics.horizontalAdvance(localizedText("Team")) + 9;
        return {static_cast<int>(std::ceil(width)), 22};
    }

protected:
    bool hitButton(const QPoint& position) const override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        return m_shown() && shape.contains(position);
    }
    void focusInEvent(QFocusEvent* event) override {
        ThemedButton::focusInEvent(event);
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        ThemedButton::focusOutEvent(event);
        parentWidget()->update();
    }
    // Tab goes on to what follows the list, Shift+Tab back to the list.
    bool focusNextPrevChild(bool next) override {
        QWidget* list = parentWidget()->parentWidget();
        if (!next) {
            list->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        QWidget* after = list;
        do after = after->nextInFocusChain();
        while (after != list && (list->isAncestorOf(after) || !(after->focusPolicy() & Qt::TabFocus) ||
                                 !after->isVisible() || !after->isEnabled()));
        after->setFocus(Qt::TabFocusReason);
        return true;
    }
    void paintEvent(QPaintEvent*) override {
        if (!m_shown()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF button = rect();
        strokeInside(painter, button, hasFocus() ? 2 : 1, themeColor(hasFocus() ? Theme::accent : Theme::border),
                     Outline::capsule);
        const QFontMetricsF metrics(addToTeamFont());
        painter.setFont(addToTeamFont());
        double x = 9;
        const QString addTo = localizedText("Add to");
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(addTo) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, addTo);
        x += metrics.horizontalAdvance(addTo) + 4;
        paintRecordingsSymbol(painter, "person.2.fill", QRectF(x, button.center().y() - 4.5, 9, 9), themeColor(Theme::ink));
        x += 9 + 4;
        painter.setPen(themeColor(Theme::ink));
        const QString team = localizedText("Team");
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(team) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, team);
    }

private:
    std::function<bool()> m_shown;
};

HistoryRow::HistoryRow(RecordingsModel& model, HistoryItem item, Workspace* workspace, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_item(std::move(item)) {
    // Before any name is set: the bridge keeps the first interface it is given.
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        auto* row = static_cast<HistoryRow*>(widget);
        return new ItemAccessible(row, {.role = QAccessible::ListItem,
                                        .selected = [row] { return row->isCurrent(); },
                                        .focused = [row] { return row->isCurrent() && row->parentWidget()->hasFocus(); },
                                        .press = [row] { row->click(); },
                                        .showMenu = [row] { row->openMenuBelow(); }});
    });
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setText(qtText(m_item.title));
    setAccessibleName(qtText(m_item.title));
    setAccessibleDescription(secondLineText());
    std::optional<MeetingIdentity::Badge> badge;
    if (m_item.mine && m_item.meetingIdentity) badge = m_item.meetingIdentity->badge();
    if (!m_item.mine) m_icon = new Avatar(m_item.owner, iconSide, this);
    else if (badge) m_icon = new MeetingBadgeView(*badge, iconSide, this);
    else m_icon = new SourceIcon(m_item.bundleID, iconSide, m_item.isAudio, m_item.isVoiceNote, workspace, this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool unfinished = !m_item.id.team && m_model.isUnfinished(m_item.id.id);
    if (HistoryRows::offersAddToTeam(m_item, true, unfinished)) {
        m_addToTeam = new AddToTeamButton(qtText(HistoryRows::addToTeamName(m_item)),
                                          [this] { return addToTeamShown(); }, this);
        connect(m_addToTeam, &QAbstractButton::clicked, this, [this] {
            if (!m_item.id.team && m_model.onShare) m_model.onShare(m_item.id.id, true);
        });
    }
    connect(this, &QAbstractButton::clicked, this, [this] { open(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void HistoryRow::open() {
    m_model.open(m_item.id.id, m_item.id.team, std::nullopt);
}

QString HistoryRow::secondLineText() const {
    QString line;
    for (const auto& part : HistoryRows::secondLine(m_item)) line += qtText(part.text);
    return line;
}

void HistoryRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeIcon();
}

void HistoryRow::placeIcon() {
    m_icon->setGeometry(outset, (rowHeight - iconSide) / 2, iconSide, iconSide);
    if (!m_addToTeam) return;
    const QSize size = m_addToTeam->sizeHint();
    const int right = width() - outset - 64 - 12;
    m_addToTeam->setGeometry(right - size.width(), (rowHeight - size.height()) / 2, size.width(), size.height());
}

bool HistoryRow::addToTeamShown() const {
    return m_addToTeam && (m_hovering || m_addToTeam->hasFocus() || (m_current && parentWidget()->hasFocus()));
}

void HistoryRow::setCurrent(bool current) {
    if (m_addToTeam) m_addToTeam->setFocusPolicy(current ? Qt::TabFocus : Qt::NoFocus);
    if (m_current == current) return;
    m_current = current;
    update();
}

void HistoryRow::openMenuBelow() {
    auto menu = contextMenu();
    menu->exec(mapToGlobal(QPoint(outset + iconSide + 12, rowHeight)));
}

QAbstractButton* HistoryRow::addToTeamButton() const { return m_addToTeam; }

QRect HistoryRow::addToTeamRect() const {
    if (!addToTeamShown()) return {};
    return m_addToTeam->geometry();
}

void HistoryRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void HistoryRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

std::unique_ptr<QMenu> HistoryRow::contextMenu() {
    auto menu = std::make_unique<QMenu>();
    const bool unfinished = !m_item.id.team && m_model.isUnfinished(m_item.id.id);
    using Action = HistoryRows::MenuEntry::Action;
    for (const auto& entry : HistoryRows::contextMenu(m_item, unfinished)) {
        if (entry.action == Action::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(qtText(entry.title));
        action->setEnabled(entry.enabled);
        const std::string id = m_item.id.id;
        const bool shared = m_item.shared;
        switch (entry.action) {
        case Action::open: connect(action, &QAction::triggered, this, [this] { open(); }); break;
        case Action::share:
        case Action::unshare:
            connect(action, &QAction::triggered, this, [this, id, shared] {
                if (m_model.onShare) m_model.onShare(id, !shared);
            });
            break;
        case Action::trash:
            connect(action, &QAction::triggered, this, [this, id] { m_model.requestTrash({id}); });
            break;
        case Action::divider: break;
        }
    }
    return menu;
}

void HistoryRow::contextMenuEvent(QContextMenuEvent* event) {
    auto menu = contextMenu();
    menu->exec(event->globalPos());
}

void HistoryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool keyboard = m_current && parentWidget()->hasFocus();
    if (m_hovering || keyboard) {
        QColor fill = themeColor(Theme::hoverFill);
        fill.setAlphaF(0.6);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(background, fill);
    }
    if (keyboard) KeyboardFocus::paintRing(painter, QRectF(rect()), 8);
    const int left = outset + iconSide + 12;
    const int timeRight = width() - outset;
    const QRect button = addToTeamRect();
    const int textRight = (button.isEmpty() ? timeRight - 64 : button.left()) - 16;
    const int textWidth = std::max(0, textRight - left);

    const QFont titleFont = themeFont(13, FontStyle::Weight::medium);
    const QFont lineFont = themeFont(12, FontStyle::Weight::regular);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF lineMetrics(lineFont);
    const double titleHeight = titleMetrics.height();
    const double lineHeight = lineMetrics.height();
    const double top = (rowHeight - titleHeight - 2 - lineHeight) / 2;

    painter.setFont(titleFont);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRectF(left, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));

    // The second line: the parts that never give way keep their width, the first one that may
    // is cut at its end.
    const auto parts = HistoryRows::secondLine(m_item);
    double fixed = 0;
    for (const auto& part : parts) {
        if (part.truncates) continue;
        fixed += lineMetrics.horizontalAdvance(qtText(part.text));
        if (part.teamSymbol) fixed += 9 + 4;
    }
    double x = left;
    const double y = top + titleHeight + 2;
    painter.setFont(lineFont);
    for (const auto& part : parts) {
        const QColor color = themeColor(toneColor(part.tone));
        QString shown = qtText(part.text);
        if (part.truncates) shown = lineMetrics.elidedText(shown, Qt::ElideRight, std::max(0.0, textWidth - fixed));
        if (part.teamSymbol) {
            paintRecordingsSymbol(painter, "person.2.fill", QRectF(x, y + (lineHeight - 9) / 2, 9, 9), color);
            x += 9 + 4;
        }
        painter.setPen(color);
        const double advance = lineMetrics.horizontalAdvance(shown);
        painter.drawText(QRectF(x, y, advance + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += advance;
    }

    painter.setFont(lineFont);
    painter.setPen(themeColor(Theme::secondaryInk));
    // The time's digits take equal cells, so the times of a day's rows line up at their ends.
    const QString time = qtText(timeOfDayLabel(m_item.date));
    TabularDigits::draw(painter,
                        QPointF(timeRight - TabularDigits::width(lineFont, time),
                                (rowHeight - lineHeight) / 2 + lineMetrics.ascent()),
                        time);
}

HistoryList::HistoryList(RecordingsModel& model, const std::vector<HistoryItem>& items, Workspace* workspace,
                         QWidget* parent, int firstHeaderSpace)
    : QWidget(parent)
    , m_model(model)
    , m_workspace(workspace) {
    // Every header is one line of the same font: one measured label gives their height.
    const int headerLine = ThemeText(QStringLiteral("M"), {12, FontStyle::Weight::medium}, Theme::secondaryInk, nullptr,
                                     Qt::PlainText)
                               .sizeHint()
                               .height();
    int top = 0;
    m_items.reserve(items.size());
    for (const auto& day : dayPlaces(items)) {
        Entry header;
        header.day = day.day;
        header.headerSpace = m_entries.empty() ? firstHeaderSpace : 28;
        header.top = top;
        header.height = header.headerSpace + headerLine + 4;
        top += header.height;
        m_entries.push_back(header);
        for (const std::size_t item : day.items) {
            Entry row;
            row.item = m_items.size();
            row.top = top;
            row.height = HistoryRow::rowHeight;
            top += row.height;
            m_entries.push_back(row);
            m_items.push_back(items[item]);
        }
    }
    setFixedHeight(top);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::drawsOwnFocus(*this);
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        auto* list = static_cast<HistoryList*>(widget);
        // The keyboard is on the current row, which says so itself.
        return new ItemAccessible(list, {.role = QAccessible::List,
                                         .focused = [list] { return list->hasFocus() && !list->currentIndex(); }});
    });
    m_cursor.setCount(m_items.size());
    watchScrolling();
    fill();
}

HistoryRow* HistoryList::rowWidget(std::size_t index) const {
    for (const auto& entry : m_entries)
        if (entry.item == index) return static_cast<HistoryRow*>(entry.widget);
    return nullptr;
}

void HistoryList::setCurrentItem(const OpenRecording& id) {
    for (std::size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].id == id) {
            m_cursor.setCurrent(index);
            collectRows();
            return;
        }
}

void HistoryList::moveTo(std::size_t index) {
    HistoryRow* row = showRow(index);
    collectRows();
    if (row && hasFocus()) announceFocus(row);
}

void HistoryList::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Space opens a row of recordings as Return does.
    const auto key = event->key() == Qt::Key_Space ? (plain ? std::optional(ListCursor::Key::activate) : std::nullopt)
                                                   : listCursorKey(*event);
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int page = m_area ? std::max(1, m_area->viewport()->height() / HistoryRow::rowHeight - 1) : 1;
    const auto outcome = m_cursor.press(*key, static_cast<std::size_t>(page));
    event->accept();
    if (!outcome.row) return;
    switch (outcome.command) {
    case ListCursor::Command::none: break;
    case ListCursor::Command::move: moveTo(*outcome.row); break;
    case ListCursor::Command::activate:
        if (HistoryRow* row = showRow(*outcome.row)) row->click();
        break;
    case ListCursor::Command::menu:
        if (HistoryRow* row = showRow(*outcome.row)) row->openMenuBelow();
        break;
    }
}

bool HistoryList::focusNextPrevChild(bool next) {
    // From the list, Tab goes first to the current row's Add to Team.
    if (next && hasFocus())
        if (const auto index = m_cursor.current())
            if (HistoryRow* row = rowWidget(*index); row && row->addToTeamButton()) {
                row->addToTeamButton()->setFocus(Qt::TabFocusReason);
                return true;
            }
    return QWidget::focusNextPrevChild(next);
}

void HistoryList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (const auto index = m_cursor.current()) {
        HistoryRow* row = showRow(*index);
        collectRows();
        // The keyboard comes to the current row: a screen reader hears it, not the list.
        if (row) announceFocusOnPart(*this, *row);
    }
    for (HistoryRow* row : m_rows) row->update();
}

void HistoryList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    for (HistoryRow* row : m_rows) row->update();
}

void HistoryList::contextMenuEvent(QContextMenuEvent* event) {
    // A right click reaches its row; this is the menu key's.
    if (event->reason() != QContextMenuEvent::Keyboard) return;
    if (const auto index = m_cursor.current())
        if (HistoryRow* row = showRow(*index)) row->openMenuBelow();
}

QStringList HistoryList::dayHeaders() const {
    QStringList headers;
    for (const auto& entry : m_entries)
        if (!entry.item) headers << qtText(dayLabel(entry.day));
    return headers;
}

QWidget* HistoryList::make(const Entry& entry) {
    if (entry.item) return new HistoryRow(m_model, m_items[*entry.item], m_workspace, this);
    auto* box = new QWidget(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(outset, entry.headerSpace, 0, 4);
    boxLayout->addWidget(new ThemeText(qtText(dayLabel(entry.day)), {12, FontStyle::Weight::medium}, Theme::secondaryInk, box,
                                       Qt::PlainText));
    return box;
}

void HistoryList::watchScrolling() {
    QScrollArea* area = nullptr;
    std::vector<QWidget*> between;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* found = qobject_cast<QScrollArea*>(up)) {
            area = found;
            break;
        }
        between.push_back(up);
    }
    if (area == m_area && between == m_watched) return;
    for (QWidget* widget : m_watched) widget->removeEventFilter(this);
    if (m_area) m_area->viewport()->removeEventFilter(this);
    m_area = area;
    m_watched.clear();
    if (!m_area) return;
    // Scrolling moves the scroll area's widget; the sections above the list move it within
    // its page; the viewport's size sets how much shows.
    for (QWidget* widget : between) {
        if (widget == m_area->viewport()) break;
        widget->installEventFilter(this);
        m_watched.push_back(widget);
    }
    m_area->viewport()->installEventFilter(this);
}

bool HistoryList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) fill();
    return QWidget::eventFilter(watched, event);
}

void HistoryList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& entry : m_entries)
        if (entry.widget) entry.widget->setGeometry(0, entry.top, width(), entry.height);
    fill();
}

void HistoryList::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fill();
}

void HistoryList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchScrolling();
    fill();
}

void HistoryList::fill() {
    // The span of the list's own coordinates worth widgets: what shows, and as much again
    // above and below so that a scroll of a screen or less meets rows already made. Until the
    // list is placed and shown, the first two screens.
    int first = 0;
    int last = height();
    if (m_area) {
        QWidget* viewport = m_area->viewport();
        const int screen = std::max(viewport->height(), 600);
        if (isVisible() && viewport->isAncestorOf(this)) {
            const int shownTop = -mapTo(viewport, QPoint(0, 0)).y();
            first = shownTop - screen;
            last = shownTop + viewport->height() + screen;
        } else {
            bool made = false;
            for (const auto& entry : m_entries) made = made || entry.widget;
            if (made) return;
            last = 2 * screen;
        }
    }
    bool changed = false;
    for (auto& entry : m_entries) {
        const bool wanted = entry.top + entry.height > first && entry.top < last;
        if (wanted && !entry.widget) {
            entry.widget = make(entry);
            entry.widget->setGeometry(0, entry.top, width(), entry.height);
            entry.widget->show();
            changed = true;
        } else if (!wanted && entry.widget) {
            // Not deleted at once: the row may be the one whose event is being delivered.
            entry.widget->hide();
            entry.widget->deleteLater();
            entry.widget = nullptr;
            changed = true;
        }
    }
    if (changed) collectRows();
}

void HistoryList::collectRows() {
    m_rows.clear();
    const auto current = m_cursor.current();
    for (const auto& entry : m_entries) {
        if (!entry.item || !entry.widget) continue;
        auto* row = static_cast<HistoryRow*>(entry.widget);
        row->setCurrent(entry.item == current);
        m_rows.push_back(row);
    }
}

HistoryRow* HistoryList::showRow(std::size_t index) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& entry) { return entry.item == index; });
    if (found == m_entries.end()) return nullptr;
    // Clear of the Ask bar docked over the foot of the page.
    KeyboardFocus::bringIntoView(this, QRect(0, found->top, width(), found->height));
    fill();
    if (!found->widget) {
        // Not placed yet (the list was never shown): make the row where it belongs.
        found->widget = make(*found);
        found->widget->setGeometry(0, found->top, width(), found->height);
        found->widget->show();
        collectRows();
    }
    return static_cast<HistoryRow*>(found->widget);
}

} // namespace tovrin
