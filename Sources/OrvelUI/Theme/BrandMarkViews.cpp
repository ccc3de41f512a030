#include "OrvelUI/Theme/BrandMarkViews.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// The system's red, in the scheme's variant.
QColor recordRed() { return ThemeEnvironment::current().scheme() == Appearance::dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }

} // namespace

QPainterPath painterPath(const VectorPath& path, const QuoteShape::Fit& fit) {
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    const auto at = [&](const VectorPath::Point& point) {
        const auto fitted = fit.apply(point);
        return QPointF(fitted.x, fitted.y);
    };
    for (const auto& element : path.elements) {
        switch (element.kind) {
        case VectorPath::Element::Kind::moveTo: result.moveTo(at(element.points[0])); break;
        case VectorPath::Element::Kind::lineTo: result.lineTo(at(element.points[0])); break;
        case VectorPath::Element::Kind::curveTo:
            result.cubicTo(at(element.points[0]), at(element.points[1]), at(element.points[2]));
            break;
        case VectorPath::Element::Kind::close: result.closeSubpath(); break;
        }
    }
    return result;
}

void drawMark(QPainter& painter, const QRectF& frame, const QColor& left, const QColor& right, double rightOpacity) {
    const auto fit = QuoteShape::fit({frame.x(), frame.y(), frame.width(), frame.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(painterPath(leftGlyphPath(), fit), left);
    painter.setOpacity(painter.opacity() * rightOpacity);
    painter.fillPath(painterPath(rightGlyphPath(), fit), right);
    painter.restore();
}

std::optional<QImage> markImage(double scale) {
    QSvgRenderer left(QByteArray(markLeftSVG.data(), static_cast<qsizetype>(markLeftSVG.size())));
    QSvgRenderer right(QByteArray(markRightSVG.data(), static_cast<qsizetype>(markRightSVG.size())));
    if (!left.isValid() || !right.isValid()) return std::nullopt;
    QImage image(QSize(static_cast<int>(std::lround(17 * scale)), static_cast<int>(std::lround(13 * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF full(QPointF(0, 0), QSizeF(image.size()));
    left.setAspectRatioMode(Qt::KeepAspectRatio);
    right.setAspectRatioMode(Qt::KeepAspectRatio);
    left.render(&painter, full);
    right.render(&painter, full);
    painter.end();
    image.setDevicePixelRatio(scale);
    image.setText("Description", "Tovrin");
    return image;
}

QImage applicationIconImage(int size) {
    const std::string document = applicationIconSVG();
    QSvgRenderer renderer(QByteArray(document.data(), static_cast<qsizetype>(document.size())));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QIcon applicationIcon() {
    QIcon icon;
    // Every window carries these in its icon property, so not the largest one.
    for (const int size : applicationIconSizes)
        if (size <= 256) icon.addPixmap(QPixmap::fromImage(applicationIconImage(size)));
    return icon;
}

QImage tinted(const QImage& image, const QColor& color) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(result.size())), color);
    return result;
}

PillMark::PillMark(MarkLook look, QColor orange, bool reduceMotionOverride, QWidget* parent)
    : QWidget(parent)
    , m_orange(orange)
    , m_pulse(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock()) {
    setFixedSize(22, 22);
    setAccessibleName({});
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pulse.onChange = [this] { update(); };
    m_pulse.show(look, ThemeEnvironment::current().reduceMotion(), reduceMotionOverride);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] {
        m_pulse.setReduceMotion(ThemeEnvironment::current().reduceMotion());
        update();
    });
}

void PillMark::setOrange(QColor orange) {
    m_orange = orange;
    update();
}

QColor PillMark::tint(MarkLook::Tint tint) const {
    switch (tint) {
    case MarkLook::Tint::brand: return m_orange;
    case MarkLook::Tint::record: return recordRed();
    }
    return m_orange;
}

void PillMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(1, (22 - markHeight()) / 2.0, 20, markHeight());
    drawMark(painter, box, tint(m_pulse.look().left), tint(m_pulse.look().right), m_pulse.rightOpacity());
}

MarkBadge::MarkBadge(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size) {
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

namespace {
const std::optional<QImage>& badgeImage() {
    static const std::optional<QImage> image = markImage(4);
    return image;
}
} // namespace

QSize MarkBadge::sizeHint() const {
    if (!badgeImage()) return {0, 0};
    const int side = static_cast<int>(std::lround(m_size));
    return {side, side};
}

void MarkBadge::paintEvent(QPaintEvent*) {
    if (!badgeImage()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage image = tinted(*badgeImage(), themeColor(Theme::ink));
    const QSizeF fitted = QSizeF(17, 13).scaled(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
    const QRectF target((m_size - fitted.width()) / 2, (m_size - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.drawImage(target, image);
}

} // namespace tovrin
