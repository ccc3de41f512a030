#include "OrvelUI/Recordings/VideoTimelineView.hpp"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

void fillCapsule(QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath capsule;
    const double radius = std::min(box.width(), box.height()) / 2;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, color);
}

// The playhead's centre reaches both ends of the bar; half of it lies beyond them, so the bar
// is inset by that much on either side rather than cutting it off.
constexpr double overhang = VideoTimeline::playheadSide / 2;

} // namespace

VideoTimelineView::VideoTimelineView(VideoTimeline timeline, QWidget* parent)
    : QWidget(parent)
    , m_timeline(std::move(timeline)) {
    setMouseTracking(true);
    setFixedHeight(static_cast<int>(VideoTimeline::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qtText(localizedFromStringTable("Timeline")));
}

double VideoTimelineView::barWidth() const { return std::max(0.0, width() - 2 * overhang); }

QSize VideoTimelineView::sizeHint() const { return {400, static_cast<int>(VideoTimeline::height)}; }

std::optional<std::size_t> VideoTimelineView::markerAt(double x) const {
    const auto markers = m_timeline.markers(barWidth());
    std::optional<std::size_t> found;
    for (std::size_t index = 0; index < markers.size(); ++index) {
        if (std::abs(x - overhang - markers[index].centre) > VideoTimeline::markerFrame / 2) continue;
        if (!found || (markers[index].above && !markers[*found].above)) found = index;
    }
    return found;
}

void VideoTimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(overhang, 0);
    const double barWidth = this->barWidth();
    const double middle = height() / 2.0;
    if (m_timeline.hasPlayhead()) {
        const double track = VideoTimeline::trackHeight;
        fillCapsule(painter, {0, middle - track / 2, barWidth, track}, themeColor(Theme::tertiaryInk));
        fillCapsule(painter, {0, middle - track / 2, m_timeline.playedWidth(barWidth), track}, themeColor(Theme::ink));
    } else {
        painter.fillRect(QRectF(0, middle - 0.5, barWidth, 1), themeColor(Theme::hairline));
    }
    const auto markers = m_timeline.markers(barWidth);
    for (const bool above : {false, true}) {
        for (const auto& marker : markers) {
            if (marker.above != above) continue;
            fillCapsule(painter, {marker.centre - marker.width / 2, middle - marker.height / 2, marker.width, marker.height},
                        themeColor(marker.done ? Theme::tertiaryInk : Theme::accent));
        }
    }
    if (m_timeline.hasPlayhead()) {
        const double side = VideoTimeline::playheadSide;
        const QRectF head(m_timeline.playheadCentre(barWidth) - side / 2, middle - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(Theme::ink));
        painter.drawEllipse(head);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(themeColor(Theme::page), 2));
        painter.drawEllipse(head.adjusted(1, 1, -1, -1));
    }
}

void VideoTimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const double x = event->position().x();
    if (const auto marker = markerAt(x))
        m_timeline.activateMarker(*marker);
    else
        m_timeline.tap(x - overhang, barWidth());
}

void VideoTimelineView::mouseMoveEvent(QMouseEvent* event) {
    const auto previous = m_timeline.hovered();
    const auto under = markerAt(event->position().x());
    if (previous && previous != under) m_timeline.leaveMarker(*previous);
    if (under) m_timeline.enterMarker(*under);
    if (m_timeline.hovered() != previous) update();
    QWidget::mouseMoveEvent(event);
}

void VideoTimelineView::leaveEvent(QEvent* event) {
    if (const auto hovered = m_timeline.hovered()) {
        m_timeline.leaveMarker(*hovered);
        update();
    }
    QWidget::leaveEvent(event);
}

bool VideoTimelineView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto marker = markerAt(help->pos().x()))
            QToolTip::showText(help->globalPos(), qtText(m_timeline.markers(barWidth())[*marker].help), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tovrin
