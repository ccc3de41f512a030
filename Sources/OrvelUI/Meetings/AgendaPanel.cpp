#include "OrvelUI/Meetings/AgendaPanel.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Meetings/AgendaBlocks.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr int sidePadding = 20;
constexpr std::chrono::seconds recheck{60}; // meetings end and days turn while the panel shows

} // namespace

AgendaPanel::AgendaPanel(MeetingAgenda& agenda, RecordingsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_agenda(agenda)
    , m_model(model)
    , m_refresh(agenda, ThemeEnvironment::current().mainQueue()) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sidePadding, 22, sidePadding, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new ThemeText(localizedText("Upcoming"), Theme::heading, Theme::ink, this, Qt::PlainText), 1);
    auto* refresh = new QuietButton(localizedText("Refresh"), QuietButton::Border::none, Theme::secondaryInk, this);
    refresh->setCursor(Qt::PointingHandCursor);
    m_refreshButton = refresh;
    connect(refresh, &QAbstractButton::clicked, this,
            [this] { m_refresh.start(ThemeEnvironment::current().clock().now()); });
    header->addWidget(refresh);
    column->addLayout(header);

    m_error = new ThemeText({}, Theme::caption, Theme::warning, this, Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(0, 6, 0, 0);
    m_error->hide();
    column->addWidget(m_error);
    column->addSpacing(14);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Most meetings hold no button: the area is a stop of its own, so that its keys scroll a
    // week longer than the panel, and a screen reader hears it by the panel's title.
    describeScrollingPanel(*m_scroll, localizedText("Upcoming"));
    applyOverlayScroller(m_scroll, true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleScroller();
    column->addWidget(m_scroll, 1);

    m_connections.push_back(m_agenda.changed.connect([this] { rebuild(); }));
    m_connections.push_back(m_model.changed.connect([this] { rebuild(); }));
    m_connections.push_back(m_refresh.changed.connect([this] { showRefreshState(); }));
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        styleScroller();
        update();
    });
    m_minutes = ThemeEnvironment::current().mainQueue().every(recheck, [this] { rebuild(); });
    showRefreshState();
    rebuild();
}

AgendaPanel::~AgendaPanel() {
    if (m_minutes) ThemeEnvironment::current().mainQueue().cancel(*m_minutes);
}

void AgendaPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::sunken));
}

void AgendaPanel::styleScroller() {
    // A thin handle in the border colour over the panel's own fill, without arrows.
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(themeColor(Theme::border).name()));
}

void AgendaPanel::showRefreshState() {
    if (m_refresh.manualRefresh()) m_refreshButton->setText(localizedText("Refreshing…"));
    else if (m_refresh.refreshFinished()) m_refreshButton->setText(localizedText("Updated"));
    else m_refreshButton->setText(localizedText("Refresh"));
    m_refreshButton->setEnabled(!m_refresh.manualRefresh());
    m_refreshButton->updateGeometry();
    m_refreshButton->update();
}

void AgendaPanel::rebuild() {
    AgendaListing::Content content = AgendaListing::content(m_agenda, ThemeEnvironment::current().clock().now());
    const bool busy = m_model.calendarRecordingBusy;
    if (m_body && content == m_content && m_shownBusy == busy) return;
    m_content = std::move(content);
    m_shownBusy = busy;

    m_error->setText(m_content.error ? QString::fromStdString(*m_content.error) : QString());
    m_error->setVisible(m_content.error.has_value());

    // The body comes late, with the calendars' answer: its controls go where the panel stands
    // in the Tab order, and the keyboard stays on its like.
    KeyboardHandover handover(m_scroll->widget());
    // A button of the old body may be the one being clicked: it goes once its signal is over.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_body = new QWidget;
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    if (m_content.notice != AgendaListing::Notice::none) {
        column->addWidget(AgendaBlocks::notice(m_content.notice, false, m_model.onOpenCalendars, m_body));
    } else {
        bool first = true;
        for (const AgendaListing::Day& day : m_content.days) {
            if (!first) column->addSpacing(22);
            column->addWidget(AgendaBlocks::dayHeader(m_model.calendarFlap, day, false, m_body));
            column->addSpacing(10);
            for (const AgendaListing::Row& row : day.rows) {
                std::function<void()> record;
                if (first) {
                    record = [this, meeting = row.meeting] {
                        if (m_model.onRecordMeeting) m_model.onRecordMeeting(meeting);
                    };
                }
                column->addWidget(new AgendaBlocks::MeetingRow(row, false, busy, std::move(record), m_body));
                column->addSpacing(8);
                first = false;
            }
        }
    }
    column->addStretch(1);
    m_scroll->setWidget(m_body);
    m_body->setAutoFillBackground(false); // the scroll area fills its widget: the panel's colour shows instead
    handover.settle(*m_body);
}

} // namespace tovrin
