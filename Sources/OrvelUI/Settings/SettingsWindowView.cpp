#include "OrvelUI/Settings/SettingsWindowView.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/Settings/EngineGroups.hpp"
#include "OrvelCore/Settings/RecordingSection.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/SettingsFile/SetAsideNotice.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Account/AccountSettingsView.hpp"
#include "OrvelUI/Meetings/CalendarConnectionsView.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "OrvelUI/Settings/IntegrationsSectionView.hpp"
#include "OrvelUI/Settings/SettingsControls.hpp"
#include "OrvelUI/Settings/SettingsSymbols.hpp"
#include "OrvelUI/Settings/ShortcutsGroup.hpp"
#include "OrvelUI/Settings/RecordingGroupsViews.hpp"
#include "OrvelUI/Settings/TranscriptionSectionView.hpp"
#include "OrvelUI/Theme/BrandMarkViews.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// Scrolls the page so that the keyboard's new place shows with what names it. The focus that
// comes into the page from outside it (Tab from the page list, or round from the last control)
// at a control of its first screen shows the page from its title; any other shows the largest
// block round the control that fits, a row with its label and heading, not the field alone
// cut under the window's edge.
void showFocusedControl(QScrollArea& area, QWidget* before, QWidget* now) {
    QWidget* page = area.widget();
    if (!page || !now || !page->isAncestorOf(now)) return;
    const int room = area.viewport()->height();
    constexpr int margin = 16;
    const bool fromOutside = !before || (before != &area && !area.isAncestorOf(before));
    if (fromOutside && now->mapTo(page, QPoint(0, now->height())).y() + margin <= room) {
        area.verticalScrollBar()->setValue(0);
        return;
    }
    QWidget* block = now;
    while (block->parentWidget() && block->parentWidget() != page &&
           block->parentWidget()->height() + 2 * margin <= room)
        block = block->parentWidget();
    area.ensureWidgetVisible(block, 0, margin);
}

constexpr int windowWidth = 780;
constexpr int windowHeight = 532;
constexpr int sidebarWidth = 200;

// One tab of the sidebar: its symbol and title on the selection or hover fill. It reads as a
// page tab; the arrows go to the page before or after.
class SidebarItem : public ThemedButton {
public:
    SidebarItem(SettingsTab tab, bool selected, QWidget* parent)
        : ThemedButton(parent)
        , m_tab(tab) {
        describeAsPageTab(*this);
        setText(localizedText(rawValue(tab)));
        setAccessibleName(text());
        setCheckable(true);
        setChecked(selected);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    SettingsTab tab() const { return m_tab; }
    // Up, Down, Left, Right, Home or End on the tab.
    std::function<void(ListCursor::Key key)> onArrow;

protected:
    void nextCheckState() override {} // the navigation decides

    void keyPressEvent(QKeyEvent* event) override {
        std::optional<ListCursor::Key> key;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: key = ListCursor::Key::up; break;
        case Qt::Key_Down:
        case Qt::Key_Right: key = ListCursor::Key::down; break;
        case Qt::Key_Home: key = ListCursor::Key::home; break;
        case Qt::Key_End: key = ListCursor::Key::end; break;
        default: break;
        }
        if (key && onArrow) {
            onArrow(*key);
            return;
        }
        ThemedButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        if (selected || hovering()) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(rect()), 7, 7);
            painter.fillPath(fill, themeColor(selected ? Theme::selectedFill : Theme::hoverFill));
        }
        const QColor iconColor = themeColor(selected ? Theme::ink : Theme::secondaryInk);
        paintSettingsSymbol(painter, sidebarIcon(m_tab), QRectF(10, (height() - 16) / 2.0, 16, 16), iconColor,
                            selected ? 1.5 : 1.2);
        painter.setFont(themeFont(13, selected ? FontStyle::Weight::semibold : FontStyle::Weight::regular));
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRectF(10 + 16 + 9, 0, width() - 45, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    SettingsTab m_tab;
};

class Sidebar : public QWidget {
public:
    explicit Sidebar(QWidget* parent)
        : QWidget(parent) {
        setFixedWidth(sidebarWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), themeColor(Theme::sunken));
    }
};

// A slim bar in the theme's colours, on the page rather than beside it.
// The bar keeps its place on every page, so that the pages' columns line up whether they
// scroll or not; its handle shows only where there is something to scroll.
void styleScrollBar(QScrollBar* bar) {
    const QString handle = bar->maximum() > bar->minimum() ? themeColor(Theme::border).name() : QStringLiteral("transparent");
    const QString sheet = QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px; "
                                         "min-height: 24px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                         "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                              .arg(handle);
    if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
}

// A control of a page by what a person knows it by: its kind and name, and which of the
// controls so called it is, in the order they were made.
struct ControlMark {
    QByteArray kind;
    QString name;
    std::size_t ordinal = 0;
};

std::vector<QWidget*> controlsLike(QWidget& page, const QByteArray& kind, const QString& name) {
    std::vector<QWidget*> found;
    for (QWidget* widget : page.findChildren<QWidget*>())
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->metaObject()->className() == kind &&
            widget->accessibleName() == name)
            found.push_back(widget);
    return found;
}

std::optional<ControlMark> markOf(QWidget& page, QWidget* control) {
    if (!control || !page.isAncestorOf(control)) return std::nullopt;
    ControlMark mark{control->metaObject()->className(), control->accessibleName()};
    const auto same = controlsLike(page, mark.kind, mark.name);
    mark.ordinal = std::size_t(std::find(same.begin(), same.end(), control) - same.begin());
    return mark;
}

QWidget* controlAt(QWidget& page, const ControlMark& mark) {
    const auto same = controlsLike(page, mark.kind, mark.name);
    if (same.empty()) return nullptr;
    return same[std::min(mark.ordinal, same.size() - 1)];
}

// A page that this build does not have yet, saying so plainly.
QWidget* placeholderPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup("", page);
    auto* text = new ThemeText(localizedText("This page is not part of this build yet."), Theme::body,
                               Theme::secondaryInk, group);
    group->addRow(text);
    column->addWidget(group);
    return page;
}

} // namespace

SettingsView::SettingsView(SettingsViewServices services, SettingsNavigation& navigation, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_navigation(navigation)
    , m_launchAtLogin(std::make_unique<LaunchAtLogin>(m_services.loginItem)) {
    KeyboardFocus::install();
    if (!m_services.shortcutStatus) {
        m_ownStatus = std::make_unique<ShortcutStatus>();
        m_services.shortcutStatus = m_ownStatus.get();
    }
    setFixedSize(windowWidth, windowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new Sidebar(this);
    auto* sidebarColumn = new QVBoxLayout(m_sidebar);
    sidebarColumn->setContentsMargins(10, 0, 10, 0);
    sidebarColumn->setSpacing(1);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 44, 10, 20);
    header->setSpacing(10);
    header->addWidget(new MarkBadge(26, m_sidebar), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new ThemeText(QStringLiteral("Tovrin"), FontStyle{17, FontStyle::Weight::regular,
                                                                       FontStyle::Design::serif},
                                   Theme::ink, m_sidebar, Qt::PlainText));
    names->addWidget(new ThemeText(qtText(AppBundle::version()), FontStyle{11, FontStyle::Weight::regular},
                                   Theme::secondaryInk, m_sidebar, Qt::PlainText));
    header->addLayout(names, 1);
    sidebarColumn->addLayout(header);
    for (const SettingsTab tab : allSettingsTabs) {
        auto* item = new SidebarItem(tab, tab == m_navigation.tab(), m_sidebar);
        connect(item, &QAbstractButton::clicked, this, [this, tab] { m_navigation.setTab(tab); });
        clickWhenToggled(*item, [this, tab] { return m_navigation.tab() == tab; });
        item->onArrow = [this](ListCursor::Key key) { stepTab(key); };
        sidebarColumn->addWidget(item);
    }
    // Ctrl+Tab and Ctrl+Page Down go to the next page, with Shift or Page Up to the one before,
    // wherever the keyboard is in the window; the keyboard goes to the new page's tab, so that
    // a screen reader says which page came.
    const std::pair<QKeySequence, ListCursor::Key> steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), ListCursor::Key::down},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), ListCursor::Key::down},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), ListCursor::Key::up},
        {QKeySequence(Qt::CTRL | Qt::Key_Backtab), ListCursor::Key::up},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), ListCursor::Key::up}};
    for (const auto& [keys, step] : steps) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { stepTab(step); });
    }
    sidebarColumn->addStretch(1);
    row->addWidget(m_sidebar);

    auto* divider = new Hairline(this);
    divider->setFixedSize(1, windowHeight);
    row->addWidget(divider);

    m_scroll = new QScrollArea(this);
    // The page's controls take the keyboard and are scrolled to; the area is no stop itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    applyOverlayScroller(m_scroll, true);
    // A preview window shows its page whole, as a picture: it does not scroll.
    m_scroll->setVerticalScrollBarPolicy(m_navigation.previewLinear() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { styleScrollBar(m_scroll->verticalScrollBar()); });
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the page fits its width
    m_scroll->viewport()->setAutoFillBackground(false);
    styleScrollBar(m_scroll->verticalScrollBar());
    row->addWidget(m_scroll, 1);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
        if (QApplication::mouseButtons() == Qt::NoButton) showFocusedControl(*m_scroll, before, now);
    });

    // Whenever a window of the program comes to the front, the user may have come back from
    // changing the autostart entry or from installing or signing in to a tool elsewhere.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // A menu or tooltip opening is no window coming to the front.
        if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
        resyncLaunchAtLogin();
        if (m_engineStatus) m_engineStatus->refresh();
    });
    m_tabChanges = m_navigation.changed.connect([this] { showTab(); });
    m_settingsChanges = m_services.store.changed.connect([this] {
        // These pages show the settings directly; the others follow the store themselves.
        if (m_navigation.tab() == SettingsTab::general || m_navigation.tab() == SettingsTab::recording) showTab();
    });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        styleScrollBar(m_scroll->verticalScrollBar());
        update();
    });
    showTab();
}

SettingsView::~SettingsView() {
    // The pages' tools (the integrations' shell lookups) stop with the window and answer nothing.
    m_tools.close();
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

void SettingsView::resyncLaunchAtLogin() {
    const bool was = m_launchAtLogin->isOn();
    m_launchAtLogin->resync();
    if (was != m_launchAtLogin->isOn() && m_navigation.tab() == SettingsTab::general) showTab();
}

void SettingsView::stepTab(ListCursor::Key key) {
    ListCursor cursor(ListCursor::Ends::wrap);
    cursor.setCount(std::size(allSettingsTabs));
    for (std::size_t index = 0; index < std::size(allSettingsTabs); ++index)
        if (allSettingsTabs[index] == m_navigation.tab()) cursor.setCurrent(index);
    const auto outcome = cursor.press(key);
    if (outcome.command != ListCursor::Command::move || !outcome.row) return;
    const SettingsTab next = allSettingsTabs[*outcome.row];
    m_navigation.setTab(next);
    for (auto* item : m_sidebar->findChildren<SidebarItem*>())
        if (item->tab() == next) item->setFocus(Qt::TabFocusReason);
}

void SettingsView::showTab() {
    const SettingsTab tab = m_navigation.tab();
    for (auto* item : m_sidebar->findChildren<SidebarItem*>()) {
        item->setChecked(item->tab() == tab);
        // Tab enters the tabs at the page shown; the arrows go on from there.
        item->setFocusPolicy(item->tab() == tab ? Qt::StrongFocus : Qt::ClickFocus);
        item->update();
    }
    // A page built anew for a change of its settings keeps the keyboard on the control that
    // made the change (a drop-down, a switch, a shortcut), in its new place; meanwhile the
    // keyboard waits on the page's area rather than passing to the page list.
    std::optional<ControlMark> keyboardOn;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    int cursor = -1;
    if (QWidget* shown = m_scroll->widget(); shown && tab == m_shownTab) {
        QWidget* focus = QApplication::focusWidget();
        keyboardOn = markOf(*shown, focus);
        if (keyboardOn) {
            // A field comes back as it was, its text not selected to be typed over.
            if (auto* field = qobject_cast<QLineEdit*>(focus)) cursor = field->cursorPosition();
            else if (KeyboardFocus::showsRingOn(focus)) reason = Qt::TabFocusReason;
            m_scroll->setFocus(Qt::OtherFocusReason);
        }
    }
    // The old page may be running the click that changed the tab: it goes once that ends.
    QWidget* old = m_scroll->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    auto* frame = new QWidget;
    frame->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(frame);
    centring->setContentsMargins(36, 48, 36, 36);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* title = new ThemeText(localizedText(rawValue(tab)), Theme::pageTitle, Theme::ink, frame);
    column->addWidget(title);
    m_engineGroupsShown = false;
    m_page = makePage(tab);
    m_shownTab = tab;
    if (!m_engineGroupsShown && m_engineStatus) {
        // The tools' groups left the page: when they come back, a new check starts from
        // nothing instead of showing what an earlier one found. The old page may still use
        // the model until it goes.
        std::shared_ptr<EngineStatusModel> retired(std::move(m_engineStatus));
        if (old) QObject::connect(old, &QObject::destroyed, [retired] {});
    }
    m_page->setParent(frame);
    column->addWidget(m_page);
    column->addStretch(1);
    auto* bounded = new QWidget(frame);
    bounded->setLayout(column);
    bounded->setMaximumWidth(520);
    centring->addStretch(0);
    centring->addWidget(bounded, 1);
    centring->addStretch(0);
    m_scroll->setWidget(frame);
    m_scroll->widget()->setAutoFillBackground(false);
    KeyboardFocus::arrangeTabOrder(*this);
    if (keyboardOn) {
        QWidget* again = controlAt(*frame, *keyboardOn);
        if (!again)
            for (auto* item : m_sidebar->findChildren<SidebarItem*>())
                if (item->tab() == tab) again = item;
        if (again) again->setFocus(reason);
        if (auto* field = qobject_cast<QLineEdit*>(again); field && cursor >= 0) field->setCursorPosition(cursor);
    }
}

QWidget* SettingsView::makePage(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return makeGeneralPage();
    case SettingsTab::account: {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 24, 0, 0);
        column->addWidget(new AccountSettingsView(m_services.account, m_services.alerts, page));
        return page;
    }
    case SettingsTab::recording: return makeRecordingPage();
    case SettingsTab::integrations: {
        // The page keeps tokens in the keyring: without one it cannot work.
        if (!m_services.keychain) return placeholderPage(nullptr);
        MainQueue& queue = ThemeEnvironment::current().mainQueue();
        engineHost();
        std::optional<std::filesystem::path> configHome;
        if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder && *folder) configHome = folder;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new IntegrationsSectionView({.store = m_services.store,
                                                       .keychain = *m_services.keychain,
                                                       .mainQueue = queue,
                                                       .home = m_engineHost->home,
                                                       .configHome = configHome,
                                                       // A preview reads no file of the user's.
                                                       .previewLinear = m_navigation.previewLinear()},
                                                      *m_engineHost, m_services.workspace, page));
        return page;
    }
    case SettingsTab::calendars: {
        // Without the application's connections there is nothing a live page could act on.
        const bool preview = m_navigation.previewLinear().has_value();
        if (!preview && !CalendarConnections::shared()) return placeholderPage(nullptr);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 16, 0, 0); // the card stands clear of the title
        column->addWidget(
            new CalendarConnectionsView(m_services.store, preview, m_navigation.calendarPreview(), page));
        return page;
    }
    case SettingsTab::dictation: return makeDictationPage();
    }
    return placeholderPage(nullptr);
}

QWidget* SettingsView::makeGeneralPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new ShortcutsGroup(m_services.store, *m_services.shortcutStatus, m_services.trialGrab,
                                         m_dictationKeySaved, page));

    auto* app = new SettingsGroup("App", page);
    auto* login = new TovrinSwitch(localizedText("Open at login"), nullptr);
    login->setChecked(m_launchAtLogin->isOn());
    login->setEnabled(m_launchAtLogin->isAvailable());
    login->setToolTip(qtText(m_launchAtLogin->help()));
    // A screen reader hears why the switch is off limits in a build run from its folder.
    login->setAccessibleDescription(qtText(m_launchAtLogin->help()));
    connect(login, &QAbstractButton::clicked, this, [this, login](bool on) {
        m_launchAtLogin->set(on);
        login->setChecked(m_launchAtLogin->isOn());
    });
    auto* loginRow = new QWidget;
    auto* loginColumn = new QVBoxLayout(loginRow);
    loginColumn->setContentsMargins(0, 0, 0, 0);
    loginColumn->setSpacing(6);
    loginColumn->addWidget(new PillRow("Open at login", "Starts with your computer, in the tray", login, loginRow));
    // A switch that cannot be used says why where everyone sees it, not only in its tooltip.
    if (const std::string reason = m_launchAtLogin->help(); !reason.empty()) {
        auto* why = new ThemeText(qtText(reason), Theme::caption, Theme::secondaryInk, loginRow, Qt::PlainText);
        why->setWordWrap(true);
        loginColumn->addWidget(why);
    }
    app->addRow(loginRow);
    auto* open = new QuietButton(localizedText("Open"), QuietButton::Border::bordered, Theme::ink, nullptr);
    // Heard beside the kept file's Open and the other pages' ones: each says which file it opens.
    open->setAccessibleName(localizedText("Open Settings File"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_services.workspace) GeneralSettings::openSettingsFile(m_services.store, *m_services.workspace);
    });
    app->addRow(new PillRow("Settings file", "settings.json, to edit by hand", open, app));
    // A file with a mistake at the start is kept aside; the row says where, and opens it.
    if (const auto& aside = m_services.store.setAside()) {
        const auto notice = SetAsideNotice::make(*aside, QDir::homePath().toStdString());
        auto* kept = new QuietButton(localizedText("Open"), QuietButton::Border::bordered, Theme::ink, nullptr);
        kept->setAccessibleName(localizedText("Open Kept Settings File"));
        connect(kept, &QAbstractButton::clicked, this, [this, copy = aside->copy] {
            if (m_services.workspace) (void)m_services.workspace->openURL(fileURL(copy));
        });
        app->addRow(new PillRow(notice.title, notice.text, kept, app));
    }
    column->addWidget(app);

    auto* reset = new SettingsGroup("Reset", page);
    auto* resetButton = new QuietButton(localizedText("Reset…"), QuietButton::Border::bordered, Theme::accent, nullptr);
    connect(resetButton, &QAbstractButton::clicked, this, [this] {
        if (m_services.alerts)
            GeneralSettings::confirmReset(m_services.store, *m_services.alerts, m_services.keychain);
    });
    reset->addRow(new PillRow("Defaults", "Every setting as installed", resetButton, reset));
    column->addWidget(reset);
    return page;
}

QWidget* SettingsView::makeRecordingPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SettingsStore& store = m_services.store;
    const RecordingSettings& recording = store.current().recording;
    for (const auto& group : RecordingSection::groups()) {
        auto* card = new SettingsGroup(group.title, page);
        for (const auto& row : group.rows) {
            auto* toggle = new TovrinSwitch(localizedText(row.title), nullptr);
            toggle->setChecked(recording.*row.key);
            connect(toggle, &QAbstractButton::toggled, this,
                    [&store, key = row.key](bool on) { RecordingSection::setSwitch(store, key, on); });
            card->addRow(new PillRow(row.title, row.detail, toggle, card));
        }
        if (std::string_view(group.title) == "After each recording") {
            const std::string summary = recording.summary;
            auto* menu = new PillMenu(RecordingSection::summaryTitle(summary),
                                      [&store, summary](QMenu& entries) {
                                          for (const auto& choice : RecordingSection::summaryChoices()) {
                                              QAction* entry = entries.addAction(localizedText(choice.label));
                                              entry->setCheckable(true);
                                              entry->setChecked(summary == choice.value);
                                              QObject::connect(entry, &QAction::triggered, &entries,
                                                               [&store, value = std::string(choice.value)] {
                                                                   RecordingSection::chooseSummary(store, value);
                                                               });
                                          }
                                      },
                                      nullptr);
            card->addRow(new PillRow("Summary and tasks", "From the transcript and visual context", menu, card));
        }
        column->addWidget(card);
    }
    column->addWidget(new NoteTemplateGroupView(store, page));
    if (RecordingSection::showsEngineGroups(recording.summary)) {
        // The tools are checked when the groups come into view, not each time a setting changes.
        const bool arriving = m_shownTab != SettingsTab::recording || !m_engineStatus;
        if (!m_engineStatus) {
            m_engineStatus = m_services.engineStatus ? m_services.engineStatus()
                                                     : EngineStatusModel::live(engineHost(), m_services.account);
        }
        column->addWidget(new EngineGroupsView(store, *m_engineStatus, m_services.workspace, m_engineHost.get(), page));
        m_engineGroupsShown = true;
        if (arriving) m_engineStatus->refresh();
    }
    return page;
}

EngineHost& SettingsView::engineHost() {
    if (!m_engineHost) {
        m_engineHost = std::make_unique<EngineHost>(EngineHost::current(ThemeEnvironment::current().mainQueue()));
        m_engineHost->owner = m_tools.claim();
    }
    return *m_engineHost;
}

QWidget* SettingsView::makeDictationPage() {
    return new TranscriptionSectionView(
        {.store = m_services.store,
         .status = *m_services.shortcutStatus,
         .trialGrab = m_services.trialGrab,
         .dictationKeySaved = m_dictationKeySaved,
         .loading = m_services.modelLoad,
         .alerts = m_services.alerts,
         .workspace = m_services.workspace,
         .places = m_services.places.value_or(TranscriptionSection::Places::current()),
         .catalogue = ModelRegistry::models(),
         .isCached = m_services.isModelCached,
         .preferredCodes = SpokenLanguage::preferredCodes(),
         .audioRemoved = m_services.dictationAudioRemoved},
        nullptr);
}

SettingsWindowWidget::SettingsWindowWidget(SettingsViewServices services, SettingsNavigation& navigation)
    : QWidget(nullptr)
    , m_view(new SettingsView(std::move(services), navigation, this))
    , m_status(&m_view->shortcutStatus()) {
    setWindowTitle(localizedText("Settings"));
    setFixedSize(windowWidth, windowHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The program's menus sit above the settings, which keep their size; their Close is Ctrl+W.
    const int menuHeight = MainMenuBar::attach(*this, *layout);
    if (menuHeight > 0) setFixedSize(windowWidth, windowHeight + menuHeight);
    // Closing hides the window; it is kept with its tab and place for the next opening.
    setAttribute(Qt::WA_DeleteOnClose, false);
    std::vector<QKeySequence> closeKeys{QKeySequence(Qt::Key_Escape)};
    if (menuHeight == 0) closeKeys.emplace_back(Qt::CTRL | Qt::Key_W);
    for (const QKeySequence& keys : closeKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void SettingsWindowWidget::present() {
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(windowWidth / 2, windowHeight / 2));
        }
    }
    show();
    raise();
    activateWindow();
}

void SettingsWindowWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A shortcut being recorded stops with the window.
    if (m_status && m_status->stopListening) m_status->stopListening();
}


} // namespace tovrin
