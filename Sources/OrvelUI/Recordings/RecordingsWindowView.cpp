#include "OrvelUI/Recordings/RecordingsWindowView.hpp"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RelatedRecordingsSearch.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelCore/Theme/WindowFit.hpp"
#include "OrvelUI/Meetings/CalendarFlapWindowEvents.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "OrvelUI/Recordings/HistoryList.hpp"
#include "OrvelUI/Recordings/RecordingsRoot.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
#include "OrvelUI/Theme/ModelStatusLine.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

void colour(QWidget* widget, DynamicColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, themeColor(color));
    palette.setColor(QPalette::ButtonText, themeColor(color));
    widget->setPalette(palette);
}

} // namespace

std::optional<std::string> windowSnapshotPNG(QWidget& window) {
    const QPixmap picture = window.grab();
    if (picture.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

// Placeholder page -----------------------------------------------------------------------------

RecordingPlaceholderPage::RecordingPlaceholderPage(RecordingsModel& model, TeamSync& team, OpenRecording opened,
                                                   MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 60, 40, 24);
    column->setSpacing(4);
    auto* title = new QLabel(this);
    title->setFont(themeFont(26, FontStyle::Weight::regular, FontStyle::Design::serif));
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    auto* info = new QLabel(this);
    info->setFont(themeFont(12, FontStyle::Weight::regular));
    info->setTextFormat(Qt::PlainText);
    m_trash = new QuietButton(QString::fromStdString(localized("Move to Trash")), QuietButton::Border::bordered,
                              Theme::accent, this);
    m_trash->setCursor(Qt::PointingHandCursor);
    connect(m_trash, &QAbstractButton::clicked, this, [&model, opened] {
        if (!opened.team) model.requestTrash({opened.id});
    });
    auto* actions = new QHBoxLayout;
    actions->addWidget(info, 1);
    actions->addWidget(m_trash);
    column->addWidget(title);
    column->addLayout(actions);
    m_related = new RelatedRecordingsSection(model, team, opened, mainQueue, this);
    m_related->setMaximumWidth(560);
    column->addWidget(m_related);
    column->addStretch(1);
    m_related->refresh();

    std::optional<RecordingInfo> own;
    if (!opened.team)
        for (const auto& recording : model.recordings)
            if (recording.id == opened.id) own = recording;
    std::optional<SharedEntry> shared;
    if (opened.team)
        for (const auto& entry : team.shared())
            if (entry.id() == opened.id) shared = entry;
    if (own) {
        title->setText(QString::fromStdString(own->displayTitle()));
        info->setText(QString::fromStdString(dateTimeLabel(own->createdAt)));
    } else if (shared) {
        title->setText(QString::fromStdString(shared->title));
        info->setText(QString::fromStdString(shared->member + " · " + dateTimeLabel(shared->createdAt)));
    }
    m_trash->setVisible(own.has_value() && own->duration > 0);
    auto recolour = [this, title, info] {
        colour(title, Theme::ink);
        colour(info, Theme::secondaryInk);
        update();
    };
    recolour();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, recolour);
}

// View ---------------------------------------------------------------------------------------

RecordingsWindowView::RecordingsWindowView(RecordingsWindow& owner, MainQueue& mainQueue, QWidget* parent,
                                           Workspace* workspace)
    : RecordingsWindowView(owner, mainQueue, RecordingsScreens{}, workspace, parent) {}

RecordingsWindowView::RecordingsWindowView(RecordingsWindow& owner, MainQueue& mainQueue, RecordingsScreens screens,
                                           Workspace* workspace, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner) {
    setWindowTitle(QString::fromStdString(localized("Recordings")));
    resize(RecordingsWindow::width, RecordingsWindow::height);
    setMinimumSize(RecordingsWindow::minimumWidth, RecordingsWindow::minimumHeight);
    if (!screens.detail) {
        screens.detail = [this, &mainQueue](const OpenRecording& opened, QWidget* host) -> QWidget* {
            return new RecordingPlaceholderPage(m_owner.model, m_owner.team, opened, mainQueue, host);
        };
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (screens.modelStatus) layout->addWidget(new ModelStatusBanner(*screens.modelStatus, ModelStatusBanner::Shape::band, this));
    m_root = new RecordingsRoot(owner.model, owner.team, mainQueue, workspace, std::move(screens), this);
    layout->addWidget(m_root, 1);
    // The program's menus sit above the window's own content, which keeps its size.
    if (const int menuHeight = MainMenuBar::attach(*this, *layout)) {
        resize(RecordingsWindow::width, RecordingsWindow::height + menuHeight);
        setMinimumSize(RecordingsWindow::minimumWidth, RecordingsWindow::minimumHeight + menuHeight);
    }
    m_root->confirm = [this, alert = m_root->confirm](const std::string& title, const std::string& message) {
        return confirm ? confirm(title, message) : alert(title, message);
    };
}

RecordingsWindowView::~RecordingsWindowView() = default;

void RecordingsWindowView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitOnceFramed();
    saveFrame();
}

void RecordingsWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window manager puts its frame round the window a moment after it shows, and tells
    // nothing to the window when it does: look again a few times in the first seconds.
    for (const int wait : {0, 100, 300, 800, 2000})
        QTimer::singleShot(wait, this, [this] { fitOnceFramed(); });
}

QMargins RecordingsWindowView::frameMargins() const {
    if (const QWindow* shown = windowHandle()) return shown->frameMargins();
    return {};
}

void RecordingsWindowView::fitOnceFramed() {
    if (m_framedOnce || !isVisible()) return;
    // Maximised, full screen or minimised, the window manager places the window: fitting it
    // now would take that state away (a window maximised before its frame was first seen came
    // back from the task bar unmaximised). Back at its own size, the next move fits it.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    if (frameMargins().isNull()) return;
    // Now that the frame is known, the whole of it is brought inside the work area.
    m_framedOnce = true;
    placeWithin(geometry());
}

void RecordingsWindowView::placeWithin(const QRect& wanted) {
    // Drawn offscreen (the tests) there is no desktop to fit, and a design picture is taken at
    // the size it names: the window keeps the size it was made for.
    if (m_owner.preview || QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        setGeometry(wanted);
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        setGeometry(wanted);
        return;
    }
    // The screen's available geometry is the desktop's work area (_NET_WORKAREA), panels left out.
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameMargins();
    const WindowFit::Margins margins{frame.left(), frame.top(), frame.right(), frame.bottom()};
    const auto placed = WindowFit::fit({wanted.x(), wanted.y(), wanted.width(), wanted.height()}, margins,
                                       {area.x(), area.y(), area.width(), area.height()}, minimumWidth(),
                                       minimumHeight());
    setGeometry(placed.x, placed.y, placed.width, placed.height);
}

void RecordingsWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    saveFrame();
}

void RecordingsWindowView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed, not minimised: the window stays made, but the search's texts need not.
    if (!event->spontaneous()) m_owner.model.releaseSearchTexts();
}

void RecordingsWindowView::saveFrame() {
    auto* defaults = m_owner.model.defaults;
    if (m_owner.preview || !defaults || !isVisible()) return;
    const QRect frame = geometry();
    defaults->set(RecordingsWindow::frameName,
                  Json{{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}});
}

std::optional<QRect> RecordingsWindowView::savedFrame() const {
    auto* defaults = m_owner.model.defaults;
    if (m_owner.preview || !defaults) return std::nullopt;
    const auto value = defaults->value(RecordingsWindow::frameName);
    if (!value || !value->is_object()) return std::nullopt;
    auto number = [&](const char* key) -> std::optional<int> {
        const auto found = value->find(key);
        if (found == value->end() || !found->is_number_integer()) return std::nullopt;
        return found->get<int>();
    };
    const auto x = number("x");
    const auto y = number("y");
    const auto width = number("width");
    const auto height = number("height");
    if (!x || !y || !width || !height) return std::nullopt;
    return QRect(*x, *y, std::max(*width, RecordingsWindow::minimumWidth),
                 std::max(*height, RecordingsWindow::minimumHeight));
}

std::vector<QString> RecordingsWindowView::rowTitles() const {
    std::vector<QString> titles;
    if (auto* list = m_root->visibleList())
        for (const auto& item : list->items()) titles.push_back(qtText(item.title));
    return titles;
}

void RecordingsWindowView::clickRow(std::size_t index) {
    auto* list = m_root->visibleList();
    if (!list) return;
    if (auto* row = list->showRow(index)) row->click();
}

void RecordingsWindowView::clickTrash() {
    auto& model = m_owner.model;
    if (model.opened && !model.opened->team) model.requestTrash({model.opened->id});
}

RelatedRecordingsSection* RecordingsWindowView::related() const {
    auto* page = dynamic_cast<RecordingPlaceholderPage*>(m_root->screenWidget());
    return page ? page->related() : nullptr;
}

// Surface ------------------------------------------------------------------------------------

QtRecordingsWindow::QtRecordingsWindow(RecordingsWindow& owner, MainQueue& mainQueue)
    : QtRecordingsWindow(owner, mainQueue, RecordingsScreens{}, nullptr) {}

QtRecordingsWindow::QtRecordingsWindow(RecordingsWindow& owner, MainQueue& mainQueue, RecordingsScreens screens,
                                       Workspace* workspace)
    : m_view(std::make_unique<RecordingsWindowView>(owner, mainQueue, std::move(screens), workspace)) {
    new CalendarFlapWindowEvents(*m_view, owner.model.calendarFlap, *this); // owned by the view
    if (const auto saved = m_view->savedFrame()) {
        m_view->placeWithin(*saved);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_view->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_view->placeWithin(frame);
    }
}

QtRecordingsWindow::~QtRecordingsWindow() = default;

bool QtRecordingsWindow::isVisible() const {
    return m_view->isVisible();
}

bool QtRecordingsWindow::isMinimized() const {
    return m_view->isMinimized();
}

void QtRecordingsWindow::present() {
    // Back from the task bar as the user left it: only the minimised state goes, so that a
    // maximised or full-screen window comes back so.
    if (m_view->isMinimized())
        m_view->setWindowState((m_view->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
}

std::optional<std::string> QtRecordingsWindow::snapshotPNG() {
    return windowSnapshotPNG(*m_view);
}

} // namespace tovrin
