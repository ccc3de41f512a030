#include "OrvelUI/Meetings/CalendarDayFlapView.hpp"

#include <QPainter>
#include <QPainterPath>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

constexpr double cardGap = 3;
constexpr std::chrono::milliseconds frameInterval{16};

// One half of a card's face: the top or bottom half of `text` on the card's fill.
void drawHalf(QPainter& painter, const QRectF& card, const QString& text, bool top, const QFont& font) {
    const QRectF half = top ? QRectF(card.left(), card.top(), card.width(), card.height() / 2)
                            : QRectF(card.left(), card.center().y(), card.width(), card.height() / 2);
    painter.save();
    painter.setClipRect(half);
    QPainterPath shape;
    shape.addRoundedRect(card, card.width() * 0.18, card.width() * 0.18);
    painter.fillPath(shape, themeColor(Theme::surface));
    painter.setFont(font);
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(card, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

CalendarDayFlapView::CalendarDayFlapView(CalendarFlapEntrance& entrance, int dayOfMonth, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_entrance(entrance)
    , m_day(dayOfMonth)
    , m_compact(compact) {
    setFixedSize(sizeHint());
    // The cards are drawn; the day's words beside them do not say the date.
    setAccessibleName(QString::number(dayOfMonth));
    m_connections.push_back(m_entrance.epochChanged.connect([this](int) {
        if (isVisible()) play();
    }));
    m_connections.push_back(m_entrance.startedChanged.connect([this](auto) { followStart(); }));
    m_connections.push_back(m_entrance.previewElapsedChanged.connect([this](auto) { update(); }));
    m_connections.push_back(m_entrance.pendingChanged.connect([this](bool) { update(); }));
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        m_faces.clear();
        update();
    });
}

CalendarDayFlapView::~CalendarDayFlapView() { stopTicking(); }

QSizeF CalendarDayFlapView::cardSize() const { return m_compact ? QSizeF(18, 36) : QSizeF(24, 48); }

QSize CalendarDayFlapView::sizeHint() const {
    const QSizeF card = cardSize();
    return QSize(static_cast<int>(card.width() * 2 + cardGap), static_cast<int>(card.height()));
}

void CalendarDayFlapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    play();
}

void CalendarDayFlapView::play() {
    const bool reduce = ThemeEnvironment::current().reduceMotion() || m_entrance.previewReducedMotion();
    m_entrance.play(reduce, std::nullopt);
}

void CalendarDayFlapView::followStart() {
    update();
    if (!m_entrance.started()) {
        stopTicking();
        return;
    }
    if (m_tick) return;
    m_tick = ThemeEnvironment::current().mainQueue().every(frameInterval, [this] { update(); });
}

void CalendarDayFlapView::stopTicking() {
    if (!m_tick) return;
    ThemeEnvironment::current().mainQueue().cancel(*m_tick);
    m_tick.reset();
}

std::optional<double> CalendarDayFlapView::shownElapsed() const {
    if (const auto frozen = m_entrance.previewElapsed()) return frozen;
    if (const auto running = m_entrance.runningSeconds()) return running;
    if (m_entrance.pending()) return 0.0; // armed and about to play: the cards wait blank
    return std::nullopt;
}

const QImage& CalendarDayFlapView::face(const QString& text, bool top) {
    const qreal ratio = devicePixelRatioF();
    if (ratio != m_facesRatio) {
        m_faces.clear();
        m_facesRatio = ratio;
    }
    auto found = m_faces.find({text, top});
    if (found != m_faces.end()) return found->second;
    const QSizeF size = cardSize();
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = themeFont(size.height() * 0.62, Theme::Weight::medium, Theme::Design::monospaced);
    drawHalf(painter, QRectF(QPointF(0, 0), size), text, top, font);
    painter.end();
    return m_faces.emplace(std::pair{text, top}, std::move(image)).first->second;
}

void CalendarDayFlapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = cardSize();
    const auto [tens, units] = CalendarDayFlap::digits(m_day);
    const std::optional<double> elapsed = shownElapsed();
    const bool reduce = ThemeEnvironment::current().reduceMotion() || m_entrance.previewReducedMotion();

    for (int position = 0; position < 2; ++position) {
        const QRectF card(QPointF(position * (size.width() + cardGap), 0), size);
        const int digit = position == 0 ? tens : units;
        const CalendarDayFlapPose pose = elapsed ? CalendarDayFlap::phase(digit, position, *elapsed, reduce)
                                                 : CalendarDayFlapPose{std::to_string(digit), std::to_string(digit)};
        const QString current = QString::fromStdString(pose.current);
        const QString next = QString::fromStdString(pose.next);

        // Resting halves: the next face's top, the current face's bottom.
        painter.drawImage(card.topLeft(), face(next, true));
        painter.drawImage(card.topLeft(), face(current, false));

        // The turning half, hinged on the card's middle line.
        if (pose.degrees != 0) {
            painter.save();
            QTransform hinge;
            hinge.translate(card.center().x(), card.center().y());
            hinge.rotate(pose.degrees, Qt::XAxis);
            hinge.translate(-card.center().x(), -card.center().y());
            painter.setTransform(hinge, true);
            // The picture is filtered smoothly; edge antialiasing of a transformed picture costs
            // several times the rest of the card, and its edges lie under the card's outline.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawImage(card.topLeft(), pose.upper ? face(current, true) : face(next, false));
            painter.restore();
        }

        // The split between the halves and the card's edge.
        painter.setPen(QPen(themeColor(Theme::hairline), 1));
        painter.drawLine(QPointF(card.left(), card.center().y()), QPointF(card.right(), card.center().y()));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(themeColor(Theme::border), 1));
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), size.width() * 0.18, size.width() * 0.18);
    }
}

} // namespace tovrin
