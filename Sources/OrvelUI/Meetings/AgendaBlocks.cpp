#include "OrvelUI/Meetings/AgendaBlocks.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Meetings/CalendarDayFlapView.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin::AgendaBlocks {

namespace {

constexpr int rowPadding = 12;
constexpr int wideRowHeight = 62;
constexpr int compactRowHeight = 40;
constexpr int recordGap = 10;

QString shownTitle(const AgendaMeeting& meeting) {
    return QString::fromStdString(meeting.reminderTitle());
}

QString shownTime(const AgendaListing::Row& row) {
    return (row.underWay ? localizedText("Now") + QStringLiteral(" \u00B7 ") : QString()) +
           QString::fromStdString(row.time);
}

} // namespace

MeetingRow::MeetingRow(const AgendaListing::Row& row, bool compact, bool busy, std::function<void()> onRecord,
                       QWidget* parent)
    : QWidget(parent), m_row(row), m_compact(compact) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(compact ? compactRowHeight : wideRowHeight);
    setAccessibleName(shownTitle(row.meeting));
    // What the row draws beside the title, so that a screen reader hears when and where too.
    QStringList said{shownTime(row)};
    if (!row.meeting.calendar.empty()) said << QString::fromStdString(row.meeting.calendar);
    setAccessibleDescription(said.join(QStringLiteral(", ")));
    if (onRecord) {
        auto* record = new QuietButton(localizedText("Record"), QuietButton::Border::bordered, Theme::accent, this);
        // Beside other meetings' buttons and the header's, the name says which one it records.
        record->setAccessibleName(qtText(localizedFormat("Record %@", {row.meeting.reminderTitle()})));
        record->setEnabled(!busy);
        record->setCursor(Qt::PointingHandCursor);
        connect(record, &QAbstractButton::clicked, this, [onRecord = std::move(onRecord)] { onRecord(); });
        m_record = record;
    }
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { update(); });
}

QSize MeetingRow::sizeHint() const {
    return {240, m_compact ? compactRowHeight : wideRowHeight};
}

void MeetingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_record) return;
    const QSize size = m_record->sizeHint();
    // Wide rows keep the time's line whole: the button sits beside the title and calendar.
    const int middle = m_compact ? height() / 2 : 41;
    m_record->setGeometry(width() - rowPadding - size.width(), middle - size.height() / 2, size.width(),
                          size.height());
}

void MeetingRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    if (!m_compact) {
        painter.fillPath(shape, themeColor(Theme::surface));
        painter.setPen(QPen(themeColor(Theme::hairline), 1));
        painter.drawPath(shape);
    }

    const int left = m_compact ? 0 : rowPadding;
    const int right = (m_record ? m_record->geometry().left() - recordGap : width() - rowPadding);
    const QString time = shownTime(m_row);
    const QFont timeFont = themeFont(Theme::timestamp);
    const QFont titleFont = themeFont(Theme::label);
    const QFont calendarFont = themeFont(Theme::caption);
    const QColor timeColour = themeColor(m_row.underWay ? Theme::accent : Theme::secondaryInk);

    if (m_compact) {
        // One line: the time in a column of its own, then the title and the calendar.
        const int timeWidth = 200;
        const int middle = height() / 2;
        painter.setFont(timeFont);
        painter.setPen(timeColour);
        const QFontMetrics timeMetrics(timeFont);
        painter.drawText(QRect(left, 0, timeWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         timeMetrics.elidedText(time, Qt::ElideRight, timeWidth - 8));
        const int textLeft = left + timeWidth;
        const QString calendar = QString::fromStdString(m_row.meeting.calendar);
        const QString fullTitle = shownTitle(m_row.meeting);
        const QFontMetrics calendarMetrics(calendarFont);
        const QFontMetrics titleMetrics(titleFont);
        // Whole pixels rounded up: a width rounded down leaves the text a fraction short and
        // elides a name that fits.
        const auto need = [](const QFont& font, const QString& text) {
            return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
        };
        constexpr int gap = 12;
        const AgendaListing::CompactWidths widths = AgendaListing::compactWidths(
            right - textLeft, need(titleFont, fullTitle), calendar.isEmpty() ? 0 : need(calendarFont, calendar), gap);
        const QString title = titleMetrics.elidedText(fullTitle, Qt::ElideRight, widths.title);
        painter.setFont(titleFont);
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(QRect(textLeft, 0, widths.title, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        if (widths.calendar > 0) {
            const int calendarLeft = textLeft + std::min(need(titleFont, title), widths.title) + gap;
            painter.setFont(calendarFont);
            painter.setPen(themeColor(Theme::tertiaryInk));
            painter.drawText(QRect(calendarLeft, middle - 10, widths.calendar, 20), Qt::AlignLeft | Qt::AlignVCenter,
                             calendarMetrics.elidedText(calendar, Qt::ElideRight, widths.calendar));
        }
        return;
    }

    // Three lines: the time, the title, the calendar.
    const int timeWidth = width() - rowPadding - left;
    const int textWidth = std::max(0, right - left);
    painter.setFont(timeFont);
    painter.setPen(timeColour);
    painter.drawText(QRect(left, 8, timeWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(timeFont).elidedText(time, Qt::ElideRight, timeWidth));
    painter.setFont(titleFont);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRect(left, 24, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(shownTitle(m_row.meeting), Qt::ElideRight, textWidth));
    painter.setFont(calendarFont);
    painter.setPen(themeColor(Theme::tertiaryInk));
    painter.drawText(QRect(left, 40, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(calendarFont)
                         .elidedText(QString::fromStdString(m_row.meeting.calendar), Qt::ElideRight, textWidth));
}

QWidget* dayHeader(CalendarFlapEntrance& entrance, const AgendaListing::Day& day, bool compact, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 10 : 12);
    row->addWidget(new CalendarDayFlapView(entrance, day.dayOfMonth, compact, header), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addStretch(1);
    words->addWidget(new ThemeText(QString::fromStdString(day.title), compact ? Theme::label : Theme::subheading,
                                   Theme::ink, header, Qt::PlainText));
    words->addWidget(new ThemeText(QString::fromStdString(day.subtitle), Theme::caption, Theme::secondaryInk, header,
                                   Qt::PlainText));
    words->addStretch(1);
    row->addLayout(words, 1);
    return header;
}

QWidget* notice(AgendaListing::Notice notice, bool compact, std::function<void()> onOpenCalendars, QWidget* parent) {
    const AgendaListing::NoticeText text = AgendaListing::noticeText(notice);
    const QString title = QString::fromStdString(text.title);
    const QString body = QString::fromStdString(text.body);
    const QString action = QString::fromStdString(text.action);
    auto* block = new QWidget(parent);
    QBoxLayout* layout = compact ? static_cast<QBoxLayout*>(new QHBoxLayout(block)) : new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 16 : 6);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    // Both lines wrap: in the side panel a title that cannot would widen the block past it.
    auto* heading = new ThemeText(title, Theme::label, Theme::ink, block, Qt::PlainText);
    heading->setWordWrap(true);
    words->addWidget(heading);
    auto* explanation = new ThemeText(body, Theme::caption, Theme::secondaryInk, block, Qt::PlainText);
    explanation->setWordWrap(true);
    words->addWidget(explanation);
    layout->addLayout(words, 1);
    if (!action.isEmpty()) {
        auto* button = new QuietButton(action, QuietButton::Border::bordered, Theme::ink, block);
        button->setCursor(Qt::PointingHandCursor);
        QObject::connect(button, &QAbstractButton::clicked, block, [onOpenCalendars] {
            if (onOpenCalendars) onOpenCalendars();
        });
        if (!compact) layout->addSpacing(6);
        layout->addWidget(button, 0, compact ? Qt::AlignVCenter : Qt::AlignLeft);
    }
    return block;
}

} // namespace tovrin::AgendaBlocks
