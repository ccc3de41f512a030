#include "OrvelUI/Recordings/RecordingsWindowView.hpp"

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RelatedRecordingsSearch.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Meetings/CalendarFlapWindowEvents.hpp"
#include "OrvelUI/Recordings/RelatedRecordingsSection.hpp"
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

// One own recording in the list: its title over its date and length; clicking opens it.
class RecordingRow final : public QWidget {
public:
    RecordingRow(const RecordingInfo& info, bool open, std::function<void()> action, QWidget* parent)
        : QWidget(parent)
        , m_title(QString::fromStdString(info.displayTitle()))
        , m_detail(QString::fromStdString(
              dateTimeLabel(info.createdAt) + " · " +
              (info.duration > 0 ? RelatedRecordingsSearch::lengthText(info.duration) : localized("Recording…"))))
        , m_open(open)
        , m_action(std::move(action)) {
        setFixedHeight(48);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_title + ", " + m_detail);
    }
    const QString& title() const { return m_title; }
    void click() {
        if (m_action) m_action();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_open || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(themeColor(m_open ? Theme::selectedFill : Theme::hoverFill));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 7, 7);
        }
        const QFont titleFont = themeFont(13, FontStyle::Weight::medium);
        const QFont detailFont = themeFont(12, FontStyle::Weight::regular);
        const QFontMetrics titleMetrics(titleFont);
        const int width = this->width() - 24;
        painter.setFont(titleFont);
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRect(12, 7, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(m_title, Qt::ElideRight, width));
        painter.setFont(detailFont);
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(QRect(12, 25, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(detailFont).elidedText(m_detail, Qt::ElideRight, width));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
    }

private:
    QString m_title;
    QString m_detail;
    bool m_open;
    std::function<void()> m_action;
};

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

// View ---------------------------------------------------------------------------------------

RecordingsWindowView::RecordingsWindowView(RecordingsWindow& owner, MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner)
    , m_mainQueue(mainQueue) {
    setWindowTitle(QString::fromStdString(localized("Recordings")));
    resize(RecordingsWindow::width, RecordingsWindow::height);
    setMinimumSize(RecordingsWindow::minimumWidth, RecordingsWindow::minimumHeight);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* side = new QWidget(this);
    side->setFixedWidth(340);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(16, 20, 12, 12);
    sideLayout->setSpacing(8);
    m_heading = new QLabel(QString::fromStdString(localized("Recordings")), side);
    m_heading->setFont(themeFont(22, FontStyle::Weight::medium, FontStyle::Design::serif));
    sideLayout->addWidget(m_heading);
    auto* scroll = new QScrollArea(side);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHost = new QWidget(scroll);
    m_listHost->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_list->addStretch(1);
    scroll->setWidget(m_listHost);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    sideLayout->addWidget(scroll, 1);
    columns->addWidget(side);

    auto* detail = new QWidget(this);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(32, 28, 32, 24);
    m_detail->setSpacing(4);
    m_detailTitle = new QLabel(detail);
    m_detailTitle->setFont(themeFont(22, FontStyle::Weight::medium, FontStyle::Design::serif));
    m_detailTitle->setWordWrap(true);
    m_detailInfo = new QLabel(detail);
    m_detailInfo->setFont(themeFont(12, FontStyle::Weight::regular));
    m_trash = new QuietButton(QString::fromStdString(localized("Move to Trash")), QuietButton::Border::bordered,
                              Theme::accent, detail);
    m_trash->setCursor(Qt::PointingHandCursor);
    connect(m_trash, &QAbstractButton::clicked, this, [this] { clickTrash(); });
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_detailInfo, 1);
    actions->addWidget(m_trash);
    m_detail->addWidget(m_detailTitle);
    m_detail->addLayout(actions);
    m_detail->addStretch(1);
    columns->addWidget(detail, 1);

    auto recolour = [this] {
        colour(m_heading, Theme::ink);
        colour(m_detailTitle, Theme::ink);
        colour(m_detailInfo, Theme::secondaryInk);
        update();
    };
    recolour();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, recolour);

    confirm = [this](const std::string& title, const std::string& message) {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(title),
                        QMessageBox::NoButton, this);
        box.setInformativeText(QString::fromStdString(message));
        auto* move = box.addButton(QString::fromStdString(localized("Move to Trash")), QMessageBox::DestructiveRole);
        box.addButton(QString::fromStdString(localized("Cancel")), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == move;
    };
    m_changed = m_owner.model.changed.connect([this] { rebuild(); });
    rebuild();
}

RecordingsWindowView::~RecordingsWindowView() = default;

void RecordingsWindowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
    painter.fillRect(QRect(0, 0, 340, height()), themeColor(Theme::sunken));
    painter.fillRect(QRect(340, 0, 1, height()), themeColor(Theme::hairline));
}

void RecordingsWindowView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    saveFrame();
}

void RecordingsWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    saveFrame();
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
    for (auto* row : m_rows)
        titles.push_back(static_cast<RecordingRow*>(row)->title());
    return titles;
}

void RecordingsWindowView::clickRow(std::size_t index) {
    if (index < m_rows.size()) static_cast<RecordingRow*>(m_rows[index])->click();
}

void RecordingsWindowView::clickTrash() {
    auto& model = m_owner.model;
    if (model.opened && !model.opened->team) model.requestTrash({model.opened->id});
}

void RecordingsWindowView::rebuild() {
    auto& model = m_owner.model;
    for (auto* row : m_rows) {
        m_list->removeWidget(row);
        delete row;
    }
    m_rows.clear();
    int position = 0;
    for (const auto& info : model.recordings) {
        if (!model.matchesSearch(info)) continue;
        const bool open = model.opened && !model.opened->team && model.opened->id == info.id;
        auto* row = new RecordingRow(
            info, open, [this, id = info.id] { m_owner.model.open(id, false, std::nullopt); }, m_listHost);
        m_list->insertWidget(position++, row);
        row->show();
        m_rows.push_back(row);
    }
    showDetail();
    if (model.trashRequest && m_askedRequest != model.trashRequest->id) {
        m_askedRequest = model.trashRequest->id;
        // Out of the model's notification: the dialog turns the event loop.
        QTimer::singleShot(0, this, [this] { askToTrash(); });
    }
}

void RecordingsWindowView::askToTrash() {
    auto& model = m_owner.model;
    if (!model.trashRequest) return;
    const RecordingTrashRequest request = *model.trashRequest;
    if (confirm && confirm(request.title(), request.message())) {
        model.performTrash(request);
    } else {
        model.trashRequest.reset();
        model.changed.emit();
    }
}

void RecordingsWindowView::showDetail() {
    auto& model = m_owner.model;
    if (m_shownDetail != model.opened) {
        delete m_related;
        m_related = nullptr;
        m_shownDetail = model.opened;
        if (model.opened) {
            m_related = new RelatedRecordingsSection(model, m_owner.team, *model.opened, m_mainQueue, this);
            m_related->setMaximumWidth(560);
            m_detail->insertWidget(2, m_related);
            m_related->show();
            m_related->refresh();
        }
    }
    std::optional<RecordingInfo> own;
    if (model.opened && !model.opened->team) {
        for (const auto& info : model.recordings) {
            if (info.id == model.opened->id) own = info;
        }
    }
    std::optional<SharedEntry> shared;
    if (model.opened && model.opened->team) {
        for (const auto& entry : m_owner.team.shared()) {
            if (entry.id() == model.opened->id) shared = entry;
        }
    }
    if (own) {
        m_detailTitle->setText(QString::fromStdString(own->displayTitle()));
        m_detailInfo->setText(QString::fromStdString(dateTimeLabel(own->createdAt)));
    } else if (shared) {
        m_detailTitle->setText(QString::fromStdString(shared->title));
        m_detailInfo->setText(QString::fromStdString(shared->member + " · " + dateTimeLabel(shared->createdAt)));
    } else {
        m_detailTitle->setText(QString::fromStdString(model.recordings.empty() ? localized("No recordings yet")
                                                                               : localized("Choose a recording")));
        m_detailInfo->setText({});
    }
    m_trash->setVisible(own.has_value() && own->duration > 0);
}

// Surface ------------------------------------------------------------------------------------

QtRecordingsWindow::QtRecordingsWindow(RecordingsWindow& owner, MainQueue& mainQueue)
    : m_view(std::make_unique<RecordingsWindowView>(owner, mainQueue)) {
    new CalendarFlapWindowEvents(*m_view, owner.model.calendarFlap, *this); // owned by the view
    if (const auto saved = m_view->savedFrame()) {
        m_view->setGeometry(*saved);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_view->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_view->move(frame.topLeft());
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
    if (m_view->isMinimized()) m_view->showNormal();
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
}

std::optional<std::string> QtRecordingsWindow::snapshotPNG() {
    return windowSnapshotPNG(*m_view);
}

} // namespace tovrin
