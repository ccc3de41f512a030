#include "OrvelUI/Recordings/PlayerSurface.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr double cornerRadius = 12;
constexpr double pillInset = 10;
constexpr double pillPadding = 2;
constexpr double circleSide = 28;
constexpr double pillSpacing = 8;
constexpr double timeTrailing = 6;
constexpr double controlsHeight = 36;

QImage imageOf(const MediaReader::Picture& picture) {
    QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888);
    return image.copy();
}

QFont pillFont() { return themeFont(12, FontStyle::Weight::medium, FontStyle::Design::monospaced); }

// `image` scaled to fit inside `box`, keeping its proportions, at the bottom-leading corner.
QRectF fittedBottomLeading(const QSizeF& image, const QRectF& box) {
    if (image.isEmpty()) return {};
    const QSizeF fitted = image.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.left(), box.bottom() - fitted.height(), fitted.width(), fitted.height()};
}

QRectF fittedCentred(const QSizeF& image, const QRectF& box) {
    if (image.isEmpty()) return {};
    const QSizeF fitted = image.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

} // namespace

PlayerSurface::PlayerSurface(MediaPlayerController& player, double aspect, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_aspect(aspect > 0 ? aspect : 1.6) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_playerChanged = m_player.changed.connect([this] { refresh(); });
    refresh();
}

int PlayerSurface::heightForWidth(int width) const { return static_cast<int>(std::lround(width / m_aspect)); }

QSize PlayerSurface::sizeHint() const { return {480, heightForWidth(480)}; }

QRectF PlayerSurface::box() const {
    if (m_controlsOnly) return rect();
    // Fit the proportions into what the layout gave, as wide as it allows, from the top.
    const double width = std::min<double>(this->width(), height() * m_aspect);
    return {0, 0, width, width / m_aspect};
}

QRectF PlayerSurface::pillRect() const {
    const QRectF bounds = box();
    const double textWidth = QFontMetricsF(pillFont()).horizontalAdvance(qtText(clockText(m_player.time())));
    const double width = pillPadding + circleSide + pillSpacing + textWidth + timeTrailing + pillPadding;
    const double height = circleSide + 2 * pillPadding;
    return {bounds.left() + pillInset, bounds.bottom() - pillInset - height, width, height};
}

QRectF PlayerSurface::playPauseRect() const {
    const QRectF bounds = box();
    return {bounds.left() + 8, bounds.bottom() - controlsHeight + 4, 28, 28};
}

QRectF PlayerSurface::fullScreenRect() const {
    const QRectF bounds = box();
    return {bounds.right() - 36, bounds.bottom() - controlsHeight + 4, 28, 28};
}

void PlayerSurface::refresh() {
    if (!m_player.hasPlayer()) {
        m_poster = m_player.poster() ? imageOf(*m_player.poster()) : QImage();
    } else if (m_player.frame() && m_player.frameCount() != m_frameShown) {
        m_frame = imageOf(*m_player.frame());
        m_frameShown = m_player.frameCount();
    }
    const std::string time = clockText(m_player.time());
    if (m_player.hasPlayer()) {
        setAccessibleName(qtText(localized(m_player.playing() ? "Pause" : "Play") + ", " + time));
        setToolTip({});
    } else {
        setAccessibleName(qtText(localized("Play") + ", " + time));
        setToolTip(qtText(localizedFromStringTable("Play")));
    }
    update();
}

void PlayerSurface::setHovering(bool hovering) {
    if (hovering == m_hovering) return;
    m_hovering = hovering;
    update();
}

void PlayerSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = box();
    QPainterPath shape;
    if (m_controlsOnly)
        shape.addRect(bounds);
    else
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(bounds, Qt::black);

    if (!m_player.hasPlayer()) {
        if (!m_poster.isNull()) painter.drawImage(fittedBottomLeading(m_poster.size(), bounds), m_poster);
        const QRectF pill = pillRect();
        QPainterPath capsule;
        capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.fillPath(capsule, QColor(0, 0, 0, static_cast<int>(std::lround(255 * (m_hovering ? 0.78 : 0.68)))));
        const QRectF circle(pill.left() + pillPadding, pill.top() + pillPadding, circleSide, circleSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, static_cast<int>(std::lround(255 * (m_hovering ? 1.0 : 0.94)))));
        painter.drawEllipse(circle);
        drawSymbol(painter, "play.fill", circle.adjusted(9, 8.5, -8, -8.5), Qt::black);
        painter.setFont(pillFont());
        painter.setPen(Qt::white);
        const QRectF text(circle.right() + pillSpacing, pill.top(), pill.right() - pillPadding - timeTrailing - circle.right() - pillSpacing, pill.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, qtText(clockText(m_player.time())));
    } else {
        if (!m_frame.isNull()) painter.drawImage(fittedCentred(m_frame.size(), bounds), m_frame);
        // The inline controls: play or pause, the position, full screen.
        const QRectF bar(bounds.left(), bounds.bottom() - controlsHeight, bounds.width(), controlsHeight);
        QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 150));
        painter.fillRect(bar, shade);
        const QRectF button = playPauseRect();
        drawSymbol(painter, m_player.playing() ? "pause.fill" : "play.fill", button.adjusted(8, 7, -8, -7), Qt::white);
        painter.setFont(pillFont());
        painter.setPen(Qt::white);
        painter.drawText(QRectF(button.right() + 6, bar.top(), 120, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         qtText(clockText(m_player.time())));
        // Four corner marks: out to full screen, or back in from it.
        const QRectF toggle = fullScreenRect().adjusted(7, 7, -7, -7);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const double arm = 4.5;
        const bool out = !m_controlsOnly;
        for (const QPointF corner : {toggle.topLeft(), toggle.topRight(), toggle.bottomLeft(), toggle.bottomRight()}) {
            const double dx = (corner.x() < toggle.center().x() ? 1 : -1) * arm;
            const double dy = (corner.y() < toggle.center().y() ? 1 : -1) * arm;
            const QPointF at = out ? corner : corner + QPointF(dx, dy);
            const double sx = out ? dx : -dx;
            const double sy = out ? dy : -dy;
            QPainterPath mark;
            mark.moveTo(at + QPointF(sx, 0));
            mark.lineTo(at);
            mark.lineTo(at + QPointF(0, sy));
            painter.drawPath(mark);
        }
    }
    painter.restore();

    if (!m_controlsOnly) {
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.strokePath(edge, QPen(themeColor(Theme::hairline), 1));
    }
}

void PlayerSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !box().contains(event->position())) return QWidget::mousePressEvent(event);
    if (!m_player.hasPlayer()) {
        m_player.play(std::nullopt);
        return;
    }
    if (playPauseRect().contains(event->position())) {
        if (m_player.playing()) {
            m_player.pausePlayer();
            m_player.setPlaying(false);
        } else {
            m_player.play(std::nullopt);
        }
    } else if (fullScreenRect().contains(event->position())) {
        toggleFullScreen();
    }
}

void PlayerSurface::mouseMoveEvent(QMouseEvent* event) {
    setHovering(!m_player.hasPlayer() && box().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void PlayerSurface::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PlayerSurface::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_controlsOnly) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && !m_player.hasPlayer()) {
        m_player.play(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerSurface::toggleFullScreen() {
    if (m_controlsOnly) {
        close();
        return;
    }
    if (m_fullScreen) {
        m_fullScreen->close();
        return;
    }
    // A window of its own over the whole screen, showing the same player; it goes with
    // Escape or its own toggle, and this surface goes on showing the player meanwhile.
    m_fullScreen = new PlayerSurface(m_player, m_aspect);
    m_fullScreen->m_controlsOnly = true;
    m_fullScreen->setAttribute(Qt::WA_DeleteOnClose);
    m_fullScreen->refresh();
    connect(m_fullScreen, &QObject::destroyed, this, [this] { m_fullScreen = nullptr; });
    m_fullScreen->showFullScreen();
}

} // namespace tovrin
