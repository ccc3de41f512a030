#include "OrvelUI/MenuBar/PillBlocks.hpp"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr double buttonHeight = 28;
constexpr double buttonInset = 11;

QFont buttonFont() { return themeFont(12, FontStyle::Weight::medium); }

} // namespace

QColor pillColor(const PillPalette::Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

void paintPillSurface(QPainter& painter, const QRectF& capsule, const PillPalette& palette, double warning) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shadow: a few widening rings under the capsule, 3 points down, fading outwards.
    const QColor shade = pillColor(palette.shadow());
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(withOpacity(shade, 0.22));
        painter.drawPath(capsulePath(capsule.adjusted(-i * 0.9, -i * 0.9 + 3, i * 0.9, i * 0.9 + 3)));
    }
    painter.setBrush(pillColor(palette.surface()));
    painter.drawPath(capsulePath(capsule));
    painter.setBrush(withOpacity(pillColor(palette.caution()), 0.12 * warning));
    painter.drawPath(capsulePath(capsule));
    // The outline moves from the hairline to amber with the tint.
    const QColor border = pillColor(palette.border());
    const QColor amber = withOpacity(pillColor(palette.caution()), 0.65);
    const auto mix = [warning](float from, float to) { return from + (to - from) * static_cast<float>(warning); };
    const QColor outline = QColor::fromRgbF(mix(border.redF(), amber.redF()), mix(border.greenF(), amber.greenF()),
                                            mix(border.blueF(), amber.blueF()), mix(border.alphaF(), amber.alphaF()));
    strokeInside(painter, capsule, 1, outline, Outline::capsule);
    painter.restore();
}

void paintWaveform(QPainter& painter, const QRectF& frame, double bleed, PillWaveform::Levels microphone,
                   PillWaveform::Levels system, const QColor& micColor, const QColor& systemColor) {
    const double width = frame.width() + 2 * bleed;
    const double height = frame.height();
    if (width <= 0 || height <= 0) return;
    // The bars go into a canvas of their own so that the edge fade masks them alone.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage canvas(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter bars(&canvas);
        bars.setRenderHint(QPainter::Antialiasing);
        bars.setPen(Qt::NoPen);
        for (const auto& bar : PillWaveform::bars(microphone, system, width, height)) {
            const QColor base = bar.role == PillWaveform::Role::microphone ? micColor : systemColor;
            bars.setBrush(withOpacity(base, bar.opacity));
            const QRectF box(bar.x, bar.y, bar.width, bar.height);
            if (bar.radius > 0) bars.drawRoundedRect(box, bar.radius, bar.radius);
            else bars.drawRect(box);
        }
        QLinearGradient mask(0, 0, width, 0);
        for (const auto& stop : PillWaveform::fade(width))
            mask.setColorAt(stop.position, QColor::fromRgbF(0, 0, 0, static_cast<float>(stop.opacity)));
        bars.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        bars.fillRect(QRectF(0, 0, width, height), mask);
    }
    painter.drawImage(QPointF(frame.left() - bleed, frame.top()), canvas);
}

void paintPillSpinner(QPainter& painter, const QRectF& box, const QColor& color, int phase) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.rotate(30.0 * phase);
    for (int i = 0; i < 12; ++i) {
        painter.setPen(QPen(withOpacity(color, 0.2 + 0.8 * (12 - i) / 12.0), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -box.height() * 0.25), QPointF(0, -box.height() * 0.46));
        painter.rotate(-30);
    }
    painter.restore();
}

void paintPillSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    const auto at = [&](double x, double y) { return QPointF(o.x() + x * s, o.y() + y * s); };
    if (name == "mic.fill") {
        painter.drawRoundedRect(QRectF(at(0.34, 0.04), at(0.66, 0.62)), 0.16 * s, 0.16 * s);
        QPen pen(color, std::max(1.0, 0.1 * s), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(at(0.2, 0.26), at(0.8, 0.78)), 180 * 16, 180 * 16);
        painter.drawLine(at(0.5, 0.8), at(0.5, 0.95));
    } else if (name == "text.bubble.fill") {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.04, 0.1), at(0.96, 0.74)), 0.2 * s, 0.2 * s);
        QPainterPath tail;
        tail.moveTo(at(0.22, 0.68));
        tail.lineTo(at(0.18, 0.94));
        tail.lineTo(at(0.46, 0.7));
        tail.closeSubpath();
        bubble = bubble.united(tail);
        // Three lines of text cut out of the bubble.
        QPainterPath lines;
        for (int i = 0; i < 3; ++i) {
            const double y = 0.26 + i * 0.14;
            lines.addRoundedRect(QRectF(at(0.22, y), at(i == 2 ? 0.56 : 0.78, y + 0.07)), 0.035 * s, 0.035 * s);
        }
        painter.drawPath(bubble.subtracted(lines));
    } else if (name == "tray.and.arrow.down.fill") {
        QPainterPath tray;
        tray.moveTo(at(0.04, 0.56));
        tray.lineTo(at(0.34, 0.56));
        tray.lineTo(at(0.4, 0.68));
        tray.lineTo(at(0.6, 0.68));
        tray.lineTo(at(0.66, 0.56));
        tray.lineTo(at(0.96, 0.56));
        tray.lineTo(at(0.96, 0.9));
        tray.lineTo(at(0.04, 0.9));
        tray.closeSubpath();
        painter.drawPath(tray);
        QPainterPath arrow;
        arrow.moveTo(at(0.42, 0.04));
        arrow.lineTo(at(0.58, 0.04));
        arrow.lineTo(at(0.58, 0.3));
        arrow.lineTo(at(0.74, 0.3));
        arrow.lineTo(at(0.5, 0.56));
        arrow.lineTo(at(0.26, 0.3));
        arrow.lineTo(at(0.42, 0.3));
        arrow.closeSubpath();
        painter.drawPath(arrow);
    } else {
        drawSymbol(painter, name, box, color);
    }
    painter.restore();
}

PillControl::PillControl(PillPalette palette, QWidget* parent)
    : QAbstractButton(parent)
    , m_palette(palette)
    , m_hover(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock(), 0)
    , m_press(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock(), 1) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    m_hover.onChange = [this] { update(); };
    m_press.onChange = [this] { update(); };
    connect(this, &QAbstractButton::pressed, this, [this] { pressChanged(); });
    connect(this, &QAbstractButton::released, this, [this] { pressChanged(); });
}

void PillControl::setPillPalette(PillPalette palette) {
    m_palette = palette;
    update();
}

void PillControl::pressChanged() {
    const bool reduce = ThemeEnvironment::current().reduceMotion();
    const double scale = pillPressScale(isDown(), reduce);
    if (reduce) m_press.jump(scale);
    else m_press.animate(scale, 0.1, PillTween::Curve::easeOut);
}

void PillControl::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    m_hover.animate(1, hoverSeconds(), PillTween::Curve::easeOut);
    QAbstractButton::enterEvent(event);
}

void PillControl::leaveEvent(QEvent* event) {
    m_hovering = false;
    m_hover.animate(0, hoverSeconds(), PillTween::Curve::easeOut);
    QAbstractButton::leaveEvent(event);
}

void PillControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const double scale = m_press.value();
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());
    paintControl(painter, box);
}

IndicatorPillButton::IndicatorPillButton(PillPalette palette, QWidget* parent)
    : PillControl(palette, parent) {}

void IndicatorPillButton::setTitle(const std::string& title, double maximumWidth) {
    const QString full = qtText(title);
    const QFontMetricsF metrics(buttonFont());
    const double room = std::max(0.0, maximumWidth - 2 * buttonInset);
    const double ideal = metrics.horizontalAdvance(full);
    m_shown = ideal <= room ? full : metrics.elidedText(full, Qt::ElideRight, room);
    setText(full);
    setAccessibleName(full);
    if (m_shown != full) setToolTip(full);
    const double width = std::ceil(std::min(ideal, room) + 2 * buttonInset);
    setFixedSize(static_cast<int>(width), static_cast<int>(buttonHeight));
    update();
}

void IndicatorPillButton::paintControl(QPainter& painter, const QRectF& box) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillColor(hovering() ? m_palette.controlHoverFill() : m_palette.controlFill()));
    painter.drawPath(capsulePath(box));
    painter.setFont(buttonFont());
    painter.setPen(pillColor(m_palette.primaryText()));
    painter.drawText(box, Qt::AlignCenter, m_shown);
}

StopButton::StopButton(PillPalette palette, const std::string& help, const std::string& label, QWidget* parent)
    : PillControl(palette, parent) {
    setFixedSize(30, 30);
    setTexts(help, label);
}

void StopButton::setTexts(const std::string& help, const std::string& label) {
    setToolTip(qtText(help));
    setAccessibleName(qtText(label));
    setAccessibleDescription({});
}

void StopButton::paintControl(QPainter& painter, const QRectF& box) {
    const double hover = hoverAmount();
    const QColor red = pillColor(m_palette.stopRed());
    const QColor rest = pillColor(m_palette.controlFill());
    const auto blend = [hover](const QColor& from, const QColor& to) {
        const auto mix = [hover](float a, float b) { return a + (b - a) * static_cast<float>(hover); };
        return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                                mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(rest, red));
    painter.drawEllipse(box);
    painter.setBrush(blend(red, Qt::white));
    const QRectF square(box.center().x() - 5.5, box.center().y() - 5.5, 11, 11);
    painter.drawRoundedRect(square, 3, 3);
}

PillCloseButton::PillCloseButton(PillPalette palette, const std::string& tooltip, const std::string& label,
                                 QWidget* parent)
    : PillControl(palette, parent) {
    setFixedSize(28, 28);
    setToolTip(qtText(tooltip));
    setAccessibleName(qtText(label));
}

void PillCloseButton::paintControl(QPainter& painter, const QRectF& box) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillColor(hovering() ? m_palette.controlHoverFill() : m_palette.controlFill()));
    painter.drawEllipse(box);
    const QRectF glyph(box.center().x() - 4.5, box.center().y() - 4.5, 9, 9);
    drawSymbol(painter, "xmark", glyph, pillColor(m_palette.secondaryText()), 1.7);
}

PillSpinner::PillSpinner(QColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PillSpinner::~PillSpinner() {
    if (m_timer) ThemeEnvironment::current().mainQueue().cancel(*m_timer);
}

void PillSpinner::setColor(QColor color) {
    m_color = color;
    update();
}

void PillSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = std::min(width(), height());
    paintPillSpinner(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_color, m_phase);
}

void PillSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_timer) return;
    // A twelfth of a turn about twelve times a second.
    m_timer = ThemeEnvironment::current().mainQueue().every(std::chrono::milliseconds(83), [this] {
        m_phase = (m_phase + 1) % 12;
        update();
    });
}

void PillSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_timer) ThemeEnvironment::current().mainQueue().cancel(*m_timer);
    m_timer.reset();
}

PillAccessibleGroup::PillAccessibleGroup(QWidget* parent)
    : QWidget(parent) {
    // What a pill says of itself (what is recorded, the meeting, the dictation's state) is text
    // a screen reader reads, not a control: as a plain widget it would be heard as a filler.
    describeForAccessibility(*this, [](QWidget* group) { return new QAccessibleWidget(group, QAccessible::StaticText); });
}

void PillAccessibleGroup::setTexts(const std::string& label, const std::string& tooltip) {
    setAccessibleName(qtText(label));
    setToolTip(qtText(tooltip));
}

} // namespace tovrin
