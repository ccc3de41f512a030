#include "OrvelUI/Dictations/DictationsView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Dictations/ListedDictations.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelUI/Dictations/DictationRowView.hpp"
#include "OrvelUI/Dictations/PageColumn.hpp"
#include "OrvelUI/Dictations/PageStack.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int inset = DictationRowView::overhang;

// What a page's rows are made and estimated from, shared by their two callbacks per day: the
// entries listed, their days by place, and each entry's character count for the estimates.
struct Listing {
    ListedDictations entries;
    std::vector<DictationDay> days;
    std::vector<int> characters;
};

ThemeText* insetText(const QString& text, FontStyle font, DynamicColor color, QWidget* parent, const char* role) {
    auto* label = new ThemeText(text, font, color, parent, Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(inset, 0, inset, 0);
    label->setObjectName(role);
    return label;
}

} // namespace

DictationsView::DictationsView(DictationsPage page, DictationAudioPlayer& audio, Pasteboard& pasteboard,
                               MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent)
    , m_page(std::make_shared<DictationsPage>(std::move(page)))
    , m_audio(audio)
    , m_pasteboard(pasteboard)
    , m_mainQueue(mainQueue)
    , m_scroll(nullptr) {
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { markCurrent(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

DictationsView::~DictationsView() { disconnect(m_focusWatch); }

void DictationsView::setPage(DictationsPage page) {
    m_page = std::make_shared<DictationsPage>(std::move(page));
    build();
}

void DictationsView::build() {
    // The former page goes once control is back in the event loop: the row whose menu
    // deleted an entry may still be on the stack. Its rows keep their page until then.
    const bool keyboardWasIn = m_content && keyboardInList();
    if (m_scroll) {
        m_scroll->hide();
        connect(m_scroll, &QObject::destroyed, [keep = m_page] {});
        m_scroll->deleteLater();
    }
    const auto page = m_page;
    // A list made again (a search typed, an entry deleted) keeps the keyboard and its place.
    const bool hadKeyboard = keyboardWasIn;
    const auto formerRow = m_cursor.current();
    m_dayHeaders.clear();
    m_places.clear();
    m_voiceNotes.clear();
    m_made.clear();
    auto* column = new PageStack(nullptr);
    m_content = column;
    column->setFocusPolicy(Qt::StrongFocus);
    column->setAccessibleName(localizedText("My dictations"));
    KeyboardFocus::drawsOwnFocus(*column);
    describeForAccessibility(*column, [this](QWidget* widget) -> QAccessibleInterface* {
        // The keyboard is on the current row, which says so itself.
        return new ItemAccessible(widget, {.role = QAccessible::List, .focused = [this, widget] {
                                               return widget->hasFocus() && !m_cursor.current();
                                           }});
    });
    column->installEventFilter(this);
    column->onResized = [this] { revealVisibleRows(); };
    column->addWidget(insetText(localizedText("My dictations"), Theme::pageTitle, Theme::ink, m_content, "title"));

    // Without a search the page's own list is grouped as it stands, not copied first.
    auto listing = std::make_shared<Listing>();
    listing->entries = page->search.empty() ? page->dictations
                                            : ListedDictations(filteredDictations(page->dictations, page->search));
    if (listing->entries.empty()) {
        const auto empty = dictationsEmptyState(page->search, page->history, page->trigger);
        column->addSpacing(32);
        column->addWidget(insetText(qtText(empty.message), Theme::label, Theme::ink, m_content, "message"));
        if (empty.hint) {
            column->addSpacing(10);
            column->addWidget(insetText(qtText(*empty.hint), Theme::caption, Theme::secondaryInk, m_content, "hint"));
        }
    }
    // The rows' models and widgets are made as they scroll into view; until then a row's
    // place is an estimate from its entry alone, so the first paint costs the same whatever
    // the history's length. A day's rows are one run of the stack: one maker and one
    // estimate for all of them, reading the entries by their places in the list.
    listing->days = dictationDays(listing->entries);
    listing->characters.reserve(listing->entries.size());
    for (const auto& entry : listing->entries)
        listing->characters.push_back(DictationRowView::estimatedCharacters(entry));
    for (std::size_t dayIndex = 0; dayIndex < listing->days.size(); ++dayIndex) {
        const auto& day = listing->days[dayIndex];
        column->addSpacing(28);
        // A day's header is one line of its font, made with the first rows beneath it.
        const QString header = qtText(dayLabel(day.day));
        m_dayHeaders.push_back(header);
        column->addLazily(
            1,
            [header](std::size_t, QWidget* parent) -> QWidget* {
                return insetText(header, Theme::captionStrong, Theme::secondaryInk, parent, "day");
            },
            [](std::size_t, int) {
                static const QFontMetrics font(themeFont(Theme::captionStrong));
                return font.height();
            });
        column->addSpacing(4);
        const std::size_t run = column->addLazily(
            day.entries.size(),
            [this, page, listing, dayIndex, first = m_places.size()](std::size_t row, QWidget* parent) -> QWidget* {
                const auto& entry = listing->entries[listing->days[dayIndex].entries[row]];
                auto* made = new DictationRowView(
                    std::make_unique<DictationRowModel>(*page, entry, m_audio, m_pasteboard, m_mainQueue), parent);
                for (QAbstractButton* button : made->findChildren<QAbstractButton*>()) button->installEventFilter(this);
                if (m_made.size() <= first + row) m_made.resize(first + row + 1);
                m_made[first + row] = made;
                return made;
            },
            [listing, dayIndex](std::size_t row, int width) {
                const std::size_t place = listing->days[dayIndex].entries[row];
                return DictationRowView::estimatedHeight(listing->entries[place], listing->characters[place], width);
            });
        for (std::size_t row = 0; row < day.entries.size(); ++row) {
            m_places.emplace_back(run, row);
            m_voiceNotes.push_back(listing->entries.entries()[day.entries[row]].noteID);
        }
    }
    m_cursor.setCount(m_places.size());
    m_cursor.setCurrent(formerRow && *formerRow < m_places.size() ? *formerRow : 0);

    auto* pageColumn = new PageColumn(m_content, 48, nullptr, inset);
    m_scroll = pageScrollArea(pageColumn, this);
    layout()->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { revealVisibleRows(); });
    revealVisibleRows();
    if (hadKeyboard) m_content->setFocus(Qt::OtherFocusReason);
}

void DictationsView::revealVisibleRows() {
    QWidget* viewport = m_scroll->viewport();
    const QPoint top = m_content->mapFrom(viewport, QPoint(0, 0));
    m_content->reveal(QRect(top, QSize(viewport->width(), 2 * viewport->height())));
    markCurrent();
}

void DictationsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout()->activate();
    revealVisibleRows();
}

std::vector<DictationRowView*> DictationsView::rows() const {
    std::vector<DictationRowView*> made;
    for (QWidget* widget : m_content->widgets()) {
        if (auto* row = qobject_cast<DictationRowView*>(widget)) made.push_back(row);
    }
    return made;
}



QWidget* DictationsView::list() const { return m_content; }

bool DictationsView::takeKeyboardAt(const std::string& voiceNoteID) {
    const auto at = std::find(m_voiceNotes.begin(), m_voiceNotes.end(), std::optional(voiceNoteID));
    if (at == m_voiceNotes.end() || !m_content) return false;
    const auto index = static_cast<std::size_t>(at - m_voiceNotes.begin());
    m_cursor.setCurrent(index);
    m_content->setFocus(Qt::OtherFocusReason);
    showRow(index);
    return true;
}

DictationRowView* DictationsView::rowAt(std::size_t index) const {
    return index < m_made.size() ? static_cast<DictationRowView*>(m_made[index].data()) : nullptr;
}

DictationRowView* DictationsView::showRow(std::size_t index) {
    if (index >= m_places.size()) return nullptr;
    const auto [run, row] = m_places[index];
    auto* made = static_cast<DictationRowView*>(m_content->make(run, row));
    // Clear of the bar docked over the foot of the page.
    KeyboardFocus::bringIntoView(m_content, m_content->place(run, row));
    revealVisibleRows();
    markCurrent();
    return made;
}

bool DictationsView::keyboardInList() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_content || m_content->isAncestorOf(focus));
}

void DictationsView::markCurrent() {
    if (!m_content) return;
    const bool inList = keyboardInList();
    const auto current = m_cursor.current();
    DictationRowView* currentRow = current ? rowAt(*current) : nullptr;
    for (DictationRowView* row : rows()) row->setCurrent(row == currentRow, inList);
}

bool DictationsView::listKey(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Space:
        if (plain)
            if (const auto index = m_cursor.current())
                if (DictationRowView* row = showRow(*index)) row->model().playFromKeyboard();
        return plain;
    case Qt::Key_Tab:
        if (const auto index = m_cursor.current())
            if (DictationRowView* row = showRow(*index); row && !row->shownButtons().empty()) {
                row->shownButtons().front()->setFocus(Qt::TabFocusReason);
                return true;
            }
        leaveList(true);
        return true;
    default: break;
    }
    const auto key = listCursorKey(*event);
    if (!key) return false;
    const int rowHeight = 60;
    const int page = std::max(1, m_scroll->viewport()->height() / rowHeight - 1);
    const auto outcome = m_cursor.press(*key, static_cast<std::size_t>(page));
    if (!outcome.row) return true;
    DictationRowView* row = showRow(*outcome.row);
    if (!row) return true;
    switch (outcome.command) {
    case ListCursor::Command::none: break;
    case ListCursor::Command::move: announceFocus(row); break;
    case ListCursor::Command::activate: row->model().activate(); break;
    case ListCursor::Command::menu: row->openMenu(row->mapToGlobal(QPoint(row->width() / 2, row->height()))); break;
    }
    return true;
}

bool DictationsView::rowTab(QAbstractButton* button, bool forward) {
    auto* row = qobject_cast<DictationRowView*>(button->parentWidget());
    for (QWidget* up = button->parentWidget(); up && !row; up = up->parentWidget())
        row = qobject_cast<DictationRowView*>(up);
    if (!row) return false;
    const auto buttons = row->shownButtons();
    const auto at = std::find(buttons.begin(), buttons.end(), button);
    if (at == buttons.end()) return false;
    if (forward && at + 1 != buttons.end()) (*(at + 1))->setFocus(Qt::TabFocusReason);
    else if (!forward && at != buttons.begin()) (*(at - 1))->setFocus(Qt::BacktabFocusReason);
    else if (!forward) m_content->setFocus(Qt::BacktabFocusReason);
    else leaveList(true);
    return true;
}

void DictationsView::leaveList(bool forward) {
    // The next stop of the window outside the list: its rows are made as they show, so they
    // stand wherever the focus chain put them and are skipped here.
    QWidget* next = m_content;
    for (;;) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == m_content) return;
        if (m_content->isAncestorOf(next) || next->window() != window()) continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(window())) break;
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool DictationsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_content) return listKey(key);
        if (auto* button = qobject_cast<QAbstractButton*>(watched); button && m_content->isAncestorOf(button)) {
            if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return rowTab(button, true);
            if (key->key() == Qt::Key_Backtab) return rowTab(button, false);
        }
    } else if (watched == m_content && event->type() == QEvent::ContextMenu) {
        // The menu key reaches the list as a context menu where it is not a key press.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
            if (const auto index = m_cursor.current())
                if (DictationRowView* row = showRow(*index)) {
                    row->openMenu(row->mapToGlobal(QPoint(row->width() / 2, row->height())));
                    return true;
                }
    } else if (watched == m_content && event->type() == QEvent::FocusIn) {
        if (const auto index = m_cursor.current())
            if (DictationRowView* row = showRow(*index)) announceFocusOnPart(*m_content, *row);
    }
    return QWidget::eventFilter(watched, event);
}

QStringList DictationsView::emptyTexts() const {
    QStringList texts;
    for (const char* role : {"message", "hint"}) {
        if (const auto* label = m_content->findChild<ThemeText*>(role, Qt::FindDirectChildrenOnly))
            texts.push_back(label->text());
    }
    return texts;
}

void DictationsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

} // namespace tovrin
