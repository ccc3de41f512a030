#include "OrvelUI/Recordings/RecordingsSymbols.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr std::array<std::string_view, 4> ownSymbols{"doc.text", "person.2.fill", "magnifyingglass",
                                                     "xmark.circle.fill"};

QString qtName(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QPen strokePen(const QColor& color, double weight) {
    QPen pen(color, weight);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Each drawing works in a square of side `s` whose top left corner is the origin.
void docText(QPainter& p, double s, const QColor& c, double w) {
    const QRectF sheet(s * 0.2, s * 0.06, s * 0.6, s * 0.88);
    QPainterPath outline;
    const double fold = s * 0.2;
    outline.moveTo(sheet.left() + s * 0.08, sheet.top());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.right(), sheet.bottom() - s * 0.08);
    outline.quadTo(sheet.right(), sheet.bottom(), sheet.right() - s * 0.08, sheet.bottom());
    outline.lineTo(sheet.left() + s * 0.08, sheet.bottom());
    outline.quadTo(sheet.left(), sheet.bottom(), sheet.left(), sheet.bottom() - s * 0.08);
    outline.lineTo(sheet.left(), sheet.top() + s * 0.08);
    outline.quadTo(sheet.left(), sheet.top(), sheet.left() + s * 0.08, sheet.top());
    p.strokePath(outline, strokePen(c, w));
    QPainterPath lines;
    for (const double y : {0.42, 0.58, 0.74}) {
        lines.moveTo(s * 0.33, s * y);
        lines.lineTo(y > 0.7 ? s * 0.55 : s * 0.67, s * y);
    }
    p.strokePath(lines, strokePen(c, w));
}

void personPair(QPainter& p, double s, const QColor& c) {
    p.setPen(Qt::NoPen);
    QColor behind = c;
    behind.setAlphaF(c.alphaF() * 0.7);
    p.setBrush(behind);
    p.drawEllipse(QPointF(s * 0.7, s * 0.3), s * 0.14, s * 0.14);
    p.drawChord(QRectF(s * 0.46, s * 0.5, s * 0.5, s * 0.52), 0, 180 * 16);
    p.setBrush(c);
    p.drawEllipse(QPointF(s * 0.38, s * 0.3), s * 0.17, s * 0.17);
    p.drawChord(QRectF(s * 0.06, s * 0.52, s * 0.64, s * 0.56), 0, 180 * 16);
}

void magnifier(QPainter& p, double s, const QColor& c, double w) {
    p.setPen(strokePen(c, w * 1.15));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.3, s * 0.3);
    p.drawLine(QPointF(s * 0.64, s * 0.64), QPointF(s * 0.9, s * 0.9));
}

void clearMark(QPainter& p, double s, const QColor& c) {
    QPainterPath disc;
    disc.addEllipse(QPointF(s / 2, s / 2), s * 0.46, s * 0.46);
    QPainterPath cross;
    const double a = s * 0.33, b = s * 0.67, t = s * 0.045;
    QPainterPathStroker stroker;
    stroker.setWidth(t * 2);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath lines;
    lines.moveTo(a, a);
    lines.lineTo(b, b);
    lines.moveTo(b, a);
    lines.lineTo(a, b);
    cross = stroker.createStroke(lines);
    p.fillPath(disc.subtracted(cross), c);
}

} // namespace

bool hasRecordingsSymbol(std::string_view name) {
    return std::find(ownSymbols.begin(), ownSymbols.end(), name) != ownSymbols.end() || hasSymbol(qtName(name));
}

void paintRecordingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                           double weight) {
    if (std::find(ownSymbols.begin(), ownSymbols.end(), name) == ownSymbols.end()) {
        drawSymbol(painter, qtName(name), box, color, weight);
        return;
    }
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    if (name == "doc.text") docText(painter, side, color, weight);
    else if (name == "person.2.fill") personPair(painter, side, color);
    else if (name == "magnifyingglass") magnifier(painter, side, color, weight);
    else clearMark(painter, side, color);
    painter.restore();
}

} // namespace tovrin
