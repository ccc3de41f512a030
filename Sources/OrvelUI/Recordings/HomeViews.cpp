#include "OrvelUI/Recordings/HomeViews.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"
#include "OrvelCore/Team/TeamSync.hpp"
#include "OrvelUI/Capture/CaptureViews.hpp"
#include "OrvelUI/Dictations/PageColumn.hpp"
#include "OrvelUI/Handoff/HandoffToast.hpp"
#include "OrvelUI/Recordings/HistoryList.hpp"
#include "OrvelUI/Recordings/LaterFocus.hpp"
#include "OrvelUI/Recordings/ListTopBar.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr int columnBottom = 120;
constexpr int overhang = HistoryList::outset;

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// What a screen reader calls `control`: its accessible name, or a button's text.
QString nameForScreenReader(const QWidget& control) {
    if (!control.accessibleName().isEmpty()) return control.accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
    return {};
}

ThemeText* text(const std::string& shown, FontStyle font, DynamicColor color, QWidget* parent) {
    auto* label = new ThemeText(qtText(shown), font, color, parent, Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Adds `widget` to the column with space above and below, lined up with the column (the
// content reaches `overhang` past it on each side).
void addSection(QVBoxLayout* column, QWidget* widget, int above, int below, bool inset = true) {
    widget->setContentsMargins(inset ? overhang : 0, above, inset ? overhang : 0, below);
    column->addWidget(widget);
}

// `inner` in a box lined up with the column; one that keeps the overhang for its rows' tint
// itself (`inset` false) spans the column with it.
QWidget* padded(QWidget* inner, int above, int below, QWidget* parent, bool inset = true) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(inset ? overhang : 0, above, inset ? overhang : 0, below);
    layout->setSpacing(0);
    inner->setParent(box);
    layout->addWidget(inner);
    return box;
}

// The 1-point line between the home's column and the agenda.
class VerticalHairline final : public QWidget {
public:
    explicit VerticalHairline(QWidget* parent)
        : QWidget(parent) {
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), themeColor(Theme::hairline));
    }
};

// Return in the search field opens the first recording listed; Down goes on to the list.
void wireSearch(ListTopBar& bar, RecordingsModel& model, std::function<HistoryList*()> list) {
    bar.onSubmit = [&model, list] {
        if (HistoryList* shown = list()) HomeScreens::openFirstMatch(model, shown->items());
    };
    bar.onDown = [list] {
        if (HistoryList* shown = list()) shown->setFocus(Qt::TabFocusReason);
    };
}

struct KeyboardRow {
    OpenRecording row;
    std::vector<OpenRecording> neighbours; // as the list showed them, the next one first
};

std::vector<OpenRecording> rowsOf(const HistoryList* list) {
    std::vector<OpenRecording> rows;
    if (list)
        for (const auto& item : list->items()) rows.push_back(item.id);
    return rows;
}

// The row the keyboard is on, with the rows beside it: the list's current row while the list
// has the focus, or the row whose part has it. The window's own focus counts while the window
// is hidden or behind another, so that it comes back on that row. None while the keyboard is
// elsewhere.
std::optional<KeyboardRow> keyboardRow(const HistoryList* list) {
    if (!list) return std::nullopt;
    QWidget* focused = list->window()->focusWidget();
    if (!focused || !(focused == list || list->isAncestorOf(focused))) return std::nullopt;
    std::optional<OpenRecording> row;
    for (QWidget* at = focused; at && at != list && !row; at = at->parentWidget())
        if (auto* shown = qobject_cast<HistoryRow*>(at)) row = shown->item().id;
    if (!row) {
        const auto current = list->currentIndex();
        if (!current) return std::nullopt;
        row = list->items()[*current].id;
    }
    return KeyboardRow{*row, HomeScreens::neighboursOf(rowsOf(list), *row)};
}

// The keyboard back on the row of a list made again, or on its neighbour once it is gone
// (moved to the Trash), when it was on that row before.
void giveKeyboardBack(HistoryList* list, const std::optional<KeyboardRow>& row) {
    if (!list || !row) return;
    const auto landing = HomeScreens::landingRow(rowsOf(list), row->row, row->neighbours);
    if (landing) list->setCurrentItem(*landing);
    // Once the layout has shown the new list.
    QTimer::singleShot(0, list, [list, asked = LaterFocus()] {
        if (!asked.overtaken()) list->setFocus(Qt::OtherFocusReason);
    });
}

QWidget* placeholderScreen(const std::string& title, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 60, 40, 40);
    layout->addWidget(text(localized(title), {26, FontStyle::Weight::regular, FontStyle::Design::serif}, Theme::ink, page));
    layout->addStretch(1);
    return page;
}

} // namespace

// Empty message ------------------------------------------------------------------------------------

EmptyHistory::EmptyHistory(const RecordingsModel& model, bool searching, QWidget* parent)
    : QWidget(parent) {
    const auto message = HomeScreens::emptyHistory(model.search, searching, model.settings.current().shortcuts);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(10);
    m_line = text(message.line, {13, FontStyle::Weight::medium}, Theme::ink, this);
    column->addWidget(m_line);
    if (message.hint) {
        m_hint = text(*message.hint, {12, FontStyle::Weight::regular}, Theme::secondaryInk, this);
        column->addWidget(m_hint);
    }
}

QString EmptyHistory::line() const { return static_cast<QLabel*>(m_line)->text(); }
QString EmptyHistory::hint() const { return m_hint ? static_cast<QLabel*>(m_hint)->text() : QString(); }

// Home -------------------------------------------------------------------------------------------------

HomeView::HomeView(RecordingsModel& model, TeamSync& team, Workspace* workspace, const RecordingsScreens& screens,
                   QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_team(team)
    , m_workspace(workspace)
    , m_screens(screens) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_main = new QWidget(this);
    auto* mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    m_topBar = new ListTopBar(model, screens.takenShortcuts, m_main);
    wireSearch(*m_topBar, model, [this] { return m_list; });
    mainColumn->addWidget(m_topBar);
    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_column = new PageColumn(m_content, columnBottom, nullptr, overhang);
    m_scroll = pageScrollArea(m_column, m_main);
    mainColumn->addWidget(m_scroll, 1);
    row->addWidget(m_main, 1);
    // Installed before the dock's own filter, so this one runs after it: the dock raises its bar
    // as it places it, and the toast goes in front of it again.
    m_main->installEventFilter(this);
    if (screens.askBarDock) m_dock = screens.askBarDock(AskBarDock::home(), m_main);
    // The hand-off's status (a task sent from the list) floats over the Ask bar.
    m_toast = new HandoffToast(model.handoff, m_main);
    m_toast->openURL = [workspace](const std::string& url) {
        if (workspace) workspace->openURL(url);
    };
    m_toast->shownAgain = [this] { placeToast(); };
    // The toast sizes itself to each status first; then it is placed again.
    m_toastStatus = model.handoff.status();
    auto& theme = ThemeEnvironment::current();
    m_toastFade = std::make_unique<Animation>(theme.mainQueue(), theme.clock());
    m_handoffChanged = model.handoff.changed.connect([this] {
        placeToast();
        if (m_model.handoff.status() == m_toastStatus) return;
        m_toastStatus = m_model.handoff.status();
        if (m_toastStatus) fadeInToast();
    });
    m_restack = model.changed.connect([this] { placeToast(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

bool HomeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                              event->type() == QEvent::LayoutRequest))
        placeToast();
    return QWidget::eventFilter(watched, event);
}

void HomeView::fadeInToast() {
    m_toastFade->stop();
    if (ThemeEnvironment::current().reduceMotion()) {
        m_toast->setGraphicsEffect(nullptr);
        return;
    }
    auto* opacity = new QGraphicsOpacityEffect(m_toast);
    opacity->setOpacity(0);
    m_toast->setGraphicsEffect(opacity); // the toast owns it and drops the one before
    m_toastFade->start(std::chrono::milliseconds(200), Easing::easeOut, Animation::Repeat::once,
                       [opacity](double value) {
                           opacity->setOpacity(value);
                           // Drawn straight again once whole.
                           if (value >= 1) opacity->setEnabled(false);
                       });
}

void HomeView::placeToast() {
    if (!m_toast || !m_toast->isVisible()) return;
    const QSize size = m_toast->sizeHint();
    const int room = std::max(0, m_main->width() - 2 * PageColumn::sideSpace);
    const int shown = std::min(size.width(), room);
    m_toast->setGeometry((m_main->width() - shown) / 2, m_main->height() - 84 - size.height(), shown, size.height());
    m_toast->raise();
}

void HomeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_measureWhenShown) return;
    m_measureWhenShown = false;
    m_column->contentChanged();
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_wide != (width() >= wideWidth)) refresh();
}

void HomeView::refresh() {
    const bool wide = width() >= wideWidth;
    if (m_wide != wide) {
        m_wide = wide;
        auto* row = static_cast<QHBoxLayout*>(layout());
        if (m_agendaPanel) {
            m_agendaPanel->deleteLater();
            m_agendaLine->deleteLater();
            m_agendaPanel = m_agendaLine = nullptr;
        }
        if (wide && m_screens.agendaPanel) {
            m_agendaPanel = m_screens.agendaPanel(this);
            if (m_agendaPanel) {
                m_agendaLine = new VerticalHairline(this);
                m_agendaPanel->setFixedWidth(280);
                row->addWidget(m_agendaLine);
                row->addWidget(m_agendaPanel);
            }
        }
    }
    m_topBar->refresh();
    rebuildSections();
}

void HomeView::rebuildSections() {
    const bool searching = HomeScreens::searchActive(m_model);
    if (m_recent.update(m_model, m_team)) ++m_recentVersion;
    const std::vector<HistoryItem>& items = m_recent.items();
    Basis basis{m_recentVersion, searching, items.empty() ? m_model.search : std::string(), m_model.recordingProblem,
                m_wide.value_or(false),
                HomeScreens::emptyHistory(m_model.search, searching, m_model.settings.current().shortcuts).hint.value_or("")};
    // Rows are redrawn from their items; the same items keep the same row widgets.
    if (m_basis == basis) return;
    // The list itself stays when only what stands around it changed (the agenda a new width
    // brings, a banner, the hint): made again it would lay out its rows again.
    HistoryList* keptList = m_basis && m_list && m_basis->items == basis.items && m_basis->searching == basis.searching
                                ? m_list
                                : nullptr;
    m_basis = std::move(basis);
    // The keyboard on the list or one of its rows (a row's Add to Team, its share done) stays
    // on that row of the list made again.
    const std::optional<KeyboardRow> focusedRow = keptList ? std::nullopt : keyboardRow(m_list);
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    // The task list outlives a new layout of the home (a first resize to its width does one)
    // and a search, hidden while the search shows: made again it would read and parse every
    // recording's notes again, when the search is emptied.
    QWidget* keptTasks = m_tasksBox;
    if (keptTasks) column->removeWidget(keptTasks);
    if (keptList) column->removeWidget(keptList);
    // The list that goes gives up the keyboard quietly, as the one made again takes it back.
    if (QWidget* had = focusedRow ? window()->focusWidget() : nullptr; had && m_content->isAncestorOf(had))
        releaseKeyboardQuietly(*had);
    clearLayout(column);
    m_compactAgenda = m_heading = nullptr;

    m_list = nullptr;
    m_empty = nullptr;
    if (m_model.recordingProblem) {
        auto* banner = new RecordingProblemBanner(*m_model.recordingProblem, [this] {
            if (m_model.onFixRecording) m_model.onFixRecording();
        }, nullptr);
        column->addWidget(padded(banner, 8, 20, m_content));
    }
    if (!m_wide.value_or(false) && !searching && m_screens.compactAgenda) {
        if ((m_compactAgenda = m_screens.compactAgenda(nullptr))) column->addWidget(padded(m_compactAgenda, 0, 28, m_content));
    }
    if (keptTasks) {
        if (searching) keptTasks->hide();
        else column->addWidget(keptTasks);
    } else if (!searching && m_screens.taskList) {
        if ((m_tasks = m_screens.taskList(nullptr)))
            column->addWidget(m_tasksBox = padded(m_tasks, 0, 20, m_content, false));
    }
    if (!searching && !items.empty()) {
        auto* heading = text(localized("Recent"), {20, FontStyle::Weight::regular, FontStyle::Design::serif}, Theme::ink,
                             m_content);
        // The first day header brings 28 points of its own; the heading pulls the list up by 12.
        addSection(column, heading, 28, 0);
        m_heading = heading;
    }
    if (keptList) {
        m_list = keptList;
        column->addWidget(m_list);
    } else if (!items.empty()) {
        m_list = new HistoryList(m_model, items, m_workspace, m_content, m_heading ? 28 - 12 : 28);
        m_list->setAccessibleName(qtText(localized("Recent")));
        column->addWidget(m_list);
    } else {
        m_empty = new EmptyHistory(m_model, searching, m_content);
        addSection(column, m_empty, 0, 0);
    }
    column->addStretch(1);
    // The kept task list shows again once the column holds everything below it: shown before,
    // the column would be measured with its rows at the search's height, squeezed together.
    if (keptTasks && !searching) keptTasks->show();
    // Measured where it shows: before the home is first shown its column has had no width of
    // its own yet, and every task row measured at a few points wide costs more than the rest of
    // the build. The column is measured at its first width, or when the home shows again.
    if (m_column->isVisible()) {
        m_column->contentChanged();
    } else {
        m_column->updateGeometry();
        m_measureWhenShown = true;
    }
    KeyboardFocus::arrangeTabOrder(*this);
    giveKeyboardBack(m_list, focusedRow);
}

// Spaces ------------------------------------------------------------------------------------------------

SpaceView::SpaceView(RecordingsModel& model, TeamSync& team, RecordingSpace space, Workspace* workspace,
                     const RecordingsScreens& screens, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_team(team)
    , m_space(space)
    , m_workspace(workspace)
    , m_screens(screens) {
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_main = this;
    m_topBar = new ListTopBar(model, screens.takenShortcuts, this);
    wireSearch(*m_topBar, model, [this] { return m_list; });
    row->addWidget(m_topBar);
    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_column = new PageColumn(m_content, columnBottom, nullptr, overhang);
    m_scroll = pageScrollArea(m_column, this);
    row->addWidget(m_scroll, 1);
    if (screens.askBarDock)
        m_dock = screens.askBarDock(space == RecordingSpace::mine ? AskBarDock::mine() : AskBarDock::team(), this);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

void SpaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

QStringList SpaceView::texts() const {
    QStringList shown;
    for (auto* label : m_content->findChildren<QLabel*>())
        if (!label->isHidden() && !(m_list && m_list->isAncestorOf(label))) shown << label->text();
    return shown;
}

void SpaceView::refresh() {
    m_topBar->refresh();
    // A list made again twice in one turn still has its row to give back.
    std::optional<OpenRecording> focusedRow = m_returning;
    std::vector<OpenRecording> besideFocused;
    if (!focusedRow)
        if (const auto row = keyboardRow(m_list)) {
            focusedRow = row->row;
            besideFocused = row->neighbours;
        }
    // The keyboard on one of the page's own controls, or in a window that one opened (Connect
    // Team Storage…, whose save makes the page again): the page made again gives it back.
    if (m_returningControl && m_returningControl->holding &&
        (m_returningControl->asked.overtaken() || window()->focusWidget() != m_returningControl->holding))
        m_returningControl.reset();
    if (QWidget* control = focusedRow ? nullptr : controlWithKeyboard())
        m_returningControl = ControlReturn{nameForScreenReader(*control), LaterFocus()};
    const auto page = HomeScreens::spacePage(m_model, m_team, m_space);
    // The list stays while its rows are the same (the team's recordings fetched again as they
    // were): made again it would take the keyboard from its row and give it to a new one, which
    // a screen reader would hear once for each list made, the rows that went included.
    HistoryList* keptList = m_list && page.content == HomeScreens::SpaceContent::list && page.rows == m_listed &&
                                    m_list->accessibleName() == qtText(page.title)
                                ? m_list
                                : nullptr;
    // Whatever else of the page holds the keyboard gives it up quietly before it goes: hidden
    // and deleted with it, it would pass through its dying rows and the window's next stop (the
    // Ask field), each announced, before the page made again gives it back.
    if (QWidget* had = window()->focusWidget(); had && m_content->isAncestorOf(had) &&
                                                !(keptList && (had == keptList || keptList->isAncestorOf(had))) &&
                                                (focusedRow || m_returningControl))
        releaseKeyboardQuietly(*had);
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    if (keptList) column->removeWidget(keptList);
    clearLayout(column);
    m_list = nullptr;
    m_tryAgain = nullptr;
    m_listed.clear();
    addSection(column, text(page.title, {26, FontStyle::Weight::regular, FontStyle::Design::serif}, Theme::ink, m_content),
               0, 0);
    if (page.members) {
        auto* members = text(*page.members, {12, FontStyle::Weight::regular}, Theme::secondaryInk, m_content);
        members->setWordWrap(false);
        addSection(column, members, 12, 0);
    }
    switch (page.content) {
    case HomeScreens::SpaceContent::noTeam:
        if (m_screens.noTeam) {
            if (QWidget* card = m_screens.noTeam(nullptr)) column->addWidget(padded(card, 28, 0, m_content));
        } else {
            addSection(column, text(localized("Set up team storage to share recordings."), {13, FontStyle::Weight::regular},
                                    Theme::secondaryInk, m_content),
                       28, 0);
        }
        break;
    case HomeScreens::SpaceContent::error: {
        auto* block = new QWidget(m_content);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(overhang, 28, overhang, 0);
        blockColumn->setSpacing(10);
        blockColumn->addWidget(text(localized("Couldn\u2019t load the team\u2019s recordings"),
                                    {13, FontStyle::Weight::medium}, Theme::ink, block));
        blockColumn->addWidget(text(page.message, {12, FontStyle::Weight::regular}, Theme::secondaryInk, block));
        auto* retry = new QuietButton(qtText(localized("Try Again")), QuietButton::Border::bordered, Theme::ink, block);
        connect(retry, &QAbstractButton::clicked, this, [this] { m_team.refresh([] {}); });
        blockColumn->addWidget(retry, 0, Qt::AlignLeft);
        m_tryAgain = retry;
        column->addWidget(block);
        break;
    }
    case HomeScreens::SpaceContent::empty:
        addSection(column, text(page.message, {13, FontStyle::Weight::regular}, Theme::secondaryInk, m_content), 28, 0);
        break;
    case HomeScreens::SpaceContent::list:
        m_list = keptList ? keptList : new HistoryList(m_model, page.rows, m_workspace, m_content);
        m_list->setAccessibleName(qtText(page.title));
        m_listed = page.rows;
        column->addWidget(m_list);
        break;
    }
    column->addStretch(1);
    m_column->contentChanged();
    KeyboardFocus::arrangeTabOrder(*this);
    // A list that stayed with the keyboard keeps it on its row.
    const bool kept = keptList && (keptList->hasFocus() || keptList->isAncestorOf(window()->focusWidget()));
    if (focusedRow && !kept)
        returnKeyboard(HomeScreens::landingRow(rowsOf(m_list), *focusedRow, besideFocused).value_or(*focusedRow));
    else if (m_returningControl && !kept)
        returnControl();
}

QWidget* SpaceView::controlWithKeyboard() const {
    QWidget* focused = window()->focusWidget();
    if (!focused || !m_content->isAncestorOf(focused)) return nullptr;
    if (m_list && (focused == m_list || m_list->isAncestorOf(focused))) return nullptr;
    return focused;
}

void SpaceView::returnControl() {
    // Once the new controls show; a page made again before then shows others.
    QTimer::singleShot(0, this, [this, run = ++m_controlRun] {
        if (run != m_controlRun || !m_returningControl) return;
        if (m_returningControl->asked.overtaken()) {
            m_returningControl.reset();
            return;
        }
        // The control of the same name, or else the page's first stop that took its place.
        QWidget* same = nullptr;
        QWidget* first = nullptr;
        QWidget* start = window();
        for (QWidget* stop = start->nextInFocusChain(); stop && stop != start && !same;
             stop = stop->nextInFocusChain()) {
            if (!m_content->isAncestorOf(stop) || !(stop->focusPolicy() & Qt::TabFocus)) continue;
            if (!stop->isVisible() || !stop->isEnabled()) continue;
            if (!first) first = stop;
            if (!m_returningControl->name.isEmpty() && nameForScreenReader(*stop) == m_returningControl->name) same = stop;
        }
        QWidget* landing = same ? same : first;
        if (landing && m_list && (landing == m_list || m_list->isAncestorOf(landing))) {
            if (!m_list->items().empty()) m_list->setCurrentItem(m_list->items().front().id);
            landing = m_list;
        }
        if (landing) {
            m_returningControl.reset();
            landing->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Nothing on the page yet (the listing of new storage is on its way): the page's entry
        // holds the keyboard until a later page has a control to give it to.
        QWidget* entry = ownEntry ? ownEntry() : nullptr;
        if (!entry) {
            m_returningControl.reset();
            return;
        }
        m_returningControl->holding = entry;
        entry->setFocus(Qt::OtherFocusReason);
    });
}

void SpaceView::returnKeyboard(const OpenRecording& row) {
    if (m_list) m_list->setCurrentItem(row);
    const bool asked = m_returning.has_value();
    m_returning = row;
    if (asked) return;
    QTimer::singleShot(0, this, [this, asked = LaterFocus()] {
        const auto returning = std::exchange(m_returning, std::nullopt);
        if (!returning || asked.overtaken()) return;
        if (!m_list) {
            // No list on the page (no team storage yet, a listing that failed): its first
            // control, or else its entry in the sidebar.
            m_returningControl = ControlReturn{QString(), asked};
            returnControl();
            return;
        }
        m_list->setCurrentItem(*returning);
        m_list->setFocus(Qt::OtherFocusReason);
    });
}

// Placeholder screens the root shows until the real pages are wired in.
QWidget* recordingsPlaceholderScreen(const std::string& title, QWidget* parent) { return placeholderScreen(title, parent); }

} // namespace tovrin
