#include "OrvelUI/Recordings/RecordingsRoot.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Team/TeamSync.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "OrvelUI/Dictations/DictationsView.hpp"
#include "OrvelUI/Recordings/DictationScreens.hpp"
#include "OrvelUI/Recordings/HistoryList.hpp"
#include "OrvelUI/Recordings/LaterFocus.hpp"
#include "OrvelUI/Recordings/ListTopBar.hpp"
#include "OrvelUI/Recordings/Sidebar.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"

namespace tovrin {
namespace {

ModifierFlags::Mask maskOf(Qt::KeyboardModifiers modifiers) {
    ModifierFlags::Mask mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= ModifierFlags::shift;
    if (modifiers & Qt::ControlModifier) mask |= ModifierFlags::control;
    if (modifiers & Qt::AltModifier) mask |= ModifierFlags::alternate;
    if (modifiers & Qt::MetaModifier) mask |= ModifierFlags::command;
    return mask;
}

} // namespace

RecordingsRoot::RecordingsRoot(RecordingsModel& model, TeamSync& team, MainQueue& mainQueue, Workspace* workspace,
                               RecordingsScreens screens, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_team(team)
    , m_mainQueue(mainQueue)
    , m_workspace(workspace)
    , m_screens(std::move(screens)) {
    KeyboardFocus::install();
    LaterFocus::watchPresses();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new Sidebar(model, team, m_screens.installUpdate, this);
    row->addWidget(m_sidebar);
    row->addSpacing(1); // the hairline, painted
    m_main = new QWidget(this);
    auto* stack = new QStackedLayout(m_main);
    stack->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_main, 1);

    auto shortcut = [this](const char* keys, std::function<void()> action) {
        auto* key = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, std::move(action));
    };
    shortcut("Ctrl+F", [this] { startSearch(); });
    m_sidebar->onSearch = [this] { startSearch(); };
    shortcut("Ctrl+L", [this] {
        ++m_model.askFocus;
        m_model.changed.emit();
    });
    // The program's menus carry Ctrl+, when they are there.
    if (!MainMenuBar::isInstalled()) {
        shortcut("Ctrl+,", [this] {
            if (m_model.onOpenSettings) m_model.onOpenSettings();
        });
    }

    confirm = [this](const std::string& title, const std::string& message) { return askWithAlert(title, message); };
    m_modelChanged = model.changed.connect([this] { refresh(); });
    if (auto* changed = team.sharedChanged()) m_teamChanged = changed->connect([this] { refresh(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

RecordingsRoot::~RecordingsRoot() {
    *m_life = false;
}

void RecordingsRoot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
    painter.fillRect(QRect(Sidebar::sidebarWidth, 0, 1, height()), themeColor(Theme::hairline));
}

void RecordingsRoot::startSearch() {
    // The search field the person asked for keeps the keyboard: the row a recording's page
    // gives way to is the list's current one, without taking the keyboard from the field.
    m_searchAsked = true;
    m_model.startSearch();
    m_searchAsked = false;
}

void RecordingsRoot::refresh() {
    m_sidebar->refresh();
    const auto before = m_shown;
    // Escape in an emptied search field closes the search: the keyboard goes to the sidebar's
    // Search, which opens it again, rather than on to whatever follows the field.
    const bool leavesSearch = m_searching && !m_model.searching && searchFieldHasKeyboard();
    m_searching = m_model.searching;
    // A page left while it holds the keyboard (its Back, Ctrl+[) takes the keyboard with it,
    // also when the page came by a link and no row had the keyboard before it: the keyboard
    // goes to the row of the recording left, as after a page opened from its row.
    const bool leavesPage = pageHasKeyboard();
    auto back = showScreen();
    // Screens and their sections are made again as the model changes: Tab still goes from the
    // sidebar down the page in the order shown.
    KeyboardFocus::arrangeTabOrder(*this);
    if (back && leavesPage) back->keyboard = true;
    if (back && m_searchAsked) back->keyboard = false;
    if (back) giveBack(*back);
    // Ask lists no recordings to come back to: a page left for it gives the keyboard to its
    // question field, where Ctrl+L puts it.
    if (!back && leavesPage && !m_searchAsked && m_screen == HomeScreens::Screen::ask)
        QTimer::singleShot(0, this, [this, asked = LaterFocus()] {
            if (asked.overtaken()) return;
            ++m_model.askFocus;
            m_model.changed.emit();
        });
    if (leavesSearch) m_sidebar->searchButton()->setFocus(Qt::OtherFocusReason);
    const bool page = m_screen == HomeScreens::Screen::detail || m_screen == HomeScreens::Screen::voiceNote;
    if (page && before != m_shown) enterPage();
    refreshTeamIfNeeded();
    if (m_model.trashRequest && m_askedRequest != m_model.trashRequest->id) {
        m_askedRequest = m_model.trashRequest->id;
        // Out of the model's notification: the confirmation turns the event loop.
        QTimer::singleShot(0, this, [this] { askToTrash(); });
    }
}

void RecordingsRoot::refreshTeamIfNeeded() {
    const auto key = HomeScreens::teamRefreshKey(m_model);
    if (m_refreshKey == key) return;
    m_refreshKey = key;
    const int run = ++m_refreshRun; // a later change drops what this run would do
    if (!HomeScreens::refreshesTeam(key)) return;
    std::weak_ptr<bool> life = m_life;
    m_team.refresh([this, life, run] {
        if (life.expired() || run != m_refreshRun) return;
        refresh();
    });
}

std::optional<HomeScreens::ListReturn::Spot> RecordingsRoot::showScreen() {
    using Screen = HomeScreens::Screen;
    const Screen screen = HomeScreens::screenFor(m_model);
    const Shown shown{screen, m_model.opened};
    if (m_shown == shown && m_current) {
        if (auto* home = dynamic_cast<HomeView*>(m_current)) home->refresh();
        else if (auto* space = dynamic_cast<SpaceView*>(m_current)) space->refresh();
        return std::nullopt;
    }
    std::optional<HomeScreens::ListReturn::Spot> back;
    if (m_current) {
        std::vector<OpenRecording> rows;
        if (const HistoryList* list = visibleList())
            for (const auto& item : list->items()) rows.push_back(item.id);
        back = m_listReturn.change(m_screen, screen, m_model.opened, listHasKeyboard(), rows);
    }
    m_shown = shown;
    m_screen = screen;
    QWidget* next = nullptr;
    switch (screen) {
    case Screen::voiceNote: {
        const auto note = HomeScreens::openedVoiceNote(m_model);
        if (m_screens.voiceNote && note) next = m_screens.voiceNote(*note, m_main);
        if (!next) next = recordingsPlaceholderScreen(note ? note->displayTitle() : "Voice note", m_main);
        break;
    }
    case Screen::detail:
        if (m_screens.detail) next = m_screens.detail(*m_model.opened, m_main);
        if (!next) next = recordingsPlaceholderScreen("Recording", m_main);
        break;
    case Screen::home: next = new HomeView(m_model, m_team, m_workspace, m_screens, m_main); break;
    case Screen::mine: next = spaceView(RecordingSpace::mine, RecordingsPlace::mine); break;
    case Screen::team: next = spaceView(RecordingSpace::team, RecordingsPlace::team); break;
    case Screen::sharedWithMe: next = spaceView(RecordingSpace::sharedWithMe, RecordingsPlace::sharedWithMe); break;
    case Screen::ask:
        m_model.suggestions.pageShown();
        if (m_screens.ask) next = m_screens.ask(m_main);
        if (!next) next = recordingsPlaceholderScreen("Ask", m_main);
        break;
    case Screen::dictations:
        if (m_screens.dictations) next = m_screens.dictations(m_main);
        if (!next) next = recordingsPlaceholderScreen("My dictations", m_main);
        break;
    }
    auto* stack = static_cast<QStackedLayout*>(m_main->layout());
    if (m_current) {
        // Later: the old screen may be what is handling the click that replaced it.
        stack->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    stack->addWidget(next);
    stack->setCurrentWidget(next);
    next->show();
    return back;
}

SpaceView* RecordingsRoot::spaceView(RecordingSpace space, RecordingsPlace place) {
    auto* view = new SpaceView(m_model, m_team, space, m_workspace, m_screens, m_main);
    view->ownEntry = [sidebar = QPointer<Sidebar>(m_sidebar), place]() -> QWidget* {
        if (sidebar)
            for (SidebarItem* item : sidebar->items())
                if (!item->entry().header && item->entry().place == place && item->isVisible()) return item;
        return nullptr;
    };
    return view;
}

void RecordingsRoot::giveBack(const HomeScreens::ListReturn::Spot& spot) {
    if (auto* dictations = dynamic_cast<DictationsScreen*>(m_current)) {
        if (!spot.keyboard) return;
        LaterFocus asked;
        QTimer::singleShot(0, dictations, [dictations, asked, id = spot.row.id] {
            if (asked.overtaken() || dictations->list()->takeKeyboardAt(id)) return;
            // The note went to the Trash from its page: the keyboard stays in the list.
            if (QWidget* rows = dictations->list()->list()) rows->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    HistoryList* list = visibleList();
    std::vector<OpenRecording> listed;
    if (list)
        for (const auto& item : list->items()) listed.push_back(item.id);
    const auto landing = HomeScreens::landingRow(listed, spot.row, spot.neighbours);
    // The recording went to the Trash with its page, which had the keyboard: the keyboard
    // goes on to the row that took its place.
    const bool gone = landing && *landing != spot.row;
    const OpenRecording row = landing.value_or(spot.row);
    // A space's list is made again as the team's list is fetched again behind it: the space
    // keeps the row for whichever list it shows then.
    if (auto* space = dynamic_cast<SpaceView*>(m_current); space && (spot.keyboard || gone))
        return space->returnKeyboard(row);
    if (!list) return;
    list->setCurrentItem(row);
    if (!spot.keyboard && !gone) return;
    // Once the list is laid out, so that its current row scrolls to where it is.
    LaterFocus asked;
    QTimer::singleShot(0, list, [list, asked] {
        if (!asked.overtaken()) list->setFocus(Qt::OtherFocusReason);
    });
}

void RecordingsRoot::enterPage() {
    // Once the page is laid out and its order set: the keyboard would otherwise stay where the
    // opening left it (the sidebar's search, a row that is gone), with the page's way back
    // several stops away.
    QTimer::singleShot(0, m_current, [page = QPointer<QWidget>(m_current), asked = LaterFocus()] {
        if (!page || asked.overtaken()) return;
        QWidget* start = page->window();
        for (QWidget* stop = start->nextInFocusChain(); stop && stop != start; stop = stop->nextInFocusChain()) {
            if (!page->isAncestorOf(stop) || !(stop->focusPolicy() & Qt::TabFocus)) continue;
            if (!stop->isVisible() || !stop->isEnabled()) continue;
            stop->setFocus(Qt::OtherFocusReason);
            return;
        }
    });
}

bool RecordingsRoot::listHasKeyboard() const {
    if (const HistoryList* list = visibleList()) return list->hasFocus();
    const QWidget* focus = QApplication::focusWidget();
    if (auto* dictations = dynamic_cast<DictationsScreen*>(m_current); dictations && focus) {
        const QWidget* list = dictations->list()->list();
        return list && (focus == list || list->isAncestorOf(focus));
    }
    return false;
}

bool RecordingsRoot::pageHasKeyboard() const {
    if (m_screen != HomeScreens::Screen::detail && m_screen != HomeScreens::Screen::voiceNote) return false;
    const QWidget* focus = QApplication::focusWidget();
    return m_current && focus && m_current->isAncestorOf(focus);
}

bool RecordingsRoot::searchFieldHasKeyboard() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !m_current) return false;
    for (const ListTopBar* bar : m_current->findChildren<ListTopBar*>())
        if (bar->searchField() && bar->searchField()->isAncestorOf(focus)) return true;
    return false;
}

HistoryList* RecordingsRoot::visibleList() const {
    if (auto* home = dynamic_cast<HomeView*>(m_current)) return home->list();
    if (auto* space = dynamic_cast<SpaceView*>(m_current)) return space->list();
    return nullptr;
}

ListTopBar* RecordingsRoot::visibleTopBar() const {
    if (auto* home = dynamic_cast<HomeView*>(m_current)) return home->topBar();
    if (auto* space = dynamic_cast<SpaceView*>(m_current)) return space->topBar();
    return nullptr;
}

void RecordingsRoot::askToTrash() {
    if (!m_model.trashRequest) return;
    const RecordingTrashRequest request = *m_model.trashRequest;
    std::weak_ptr<bool> life = m_life;
    const bool move = confirm && confirm(request.title(), request.message());
    if (life.expired()) return;
    if (move) {
        m_model.performTrash(request);
        return;
    }
    // Cancel and Escape forget the request and what it authorised.
    m_model.trashRequest.reset();
    m_model.trashAuthorizationID.reset();
    m_model.changed.emit();
}

bool RecordingsRoot::askWithAlert(const std::string& title, const std::string& message) {
    QMessageBox box(QMessageBox::Warning, qtText(title), qtText(title), QMessageBox::NoButton, window());
    box.setInformativeText(qtText(message));
    auto* move = box.addButton(qtText(localized("Move to Trash")), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(qtText(localized("Cancel")), QMessageBox::RejectRole);
    box.setDefaultButton(cancel); // Return keeps the recording
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::WindowModal);
    wearAlertTheme(box);
    box.installEventFilter(this);
    m_alert = &box;
    box.exec();
    m_alert = nullptr;
    return box.clickedButton() == move;
}

bool RecordingsRoot::eventFilter(QObject* watched, QEvent* event) {
    if (m_alert && watched == m_alert && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (HomeScreens::isPlainEscape(true, maskOf(key->modifiers()))) {
                m_alert->reject();
                return true;
            }
            return false; // Escape with a modifier held is not taken: it goes on as it came
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tovrin
