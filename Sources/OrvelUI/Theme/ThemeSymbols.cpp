#include "OrvelUI/Theme/ThemeSymbols.hpp"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace tovrin {
namespace {

// Each symbol is drawn in a unit box (0...1 both ways) scaled into the caller's box.
using Drawing = std::function<void(QPainter& painter, const QColor& color, double weight)>;

QPen strokePen(const QColor& color, double weight) {
    QPen pen(color, weight);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCosmetic(true);
    return pen;
}

void strokePolyline(QPainter& painter, const QColor& color, double weight, std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first) path.moveTo(point);
        else path.lineTo(point);
        first = false;
    }
    painter.strokePath(path, strokePen(color, weight));
}

QPainterPath triangle() {
    QPainterPath path;
    path.moveTo(0.5, 0.06);
    path.lineTo(0.97, 0.9);
    path.lineTo(0.03, 0.9);
    path.closeSubpath();
    return path;
}

// A loudspeaker seen from the side, facing the trailing edge.
QPainterPath speaker() {
    QPainterPath path;
    path.moveTo(0.06, 0.36);
    path.lineTo(0.22, 0.36);
    path.lineTo(0.46, 0.14);
    path.lineTo(0.46, 0.86);
    path.lineTo(0.22, 0.64);
    path.lineTo(0.06, 0.64);
    path.closeSubpath();
    return path;
}

const std::map<QString, Drawing>& drawings() {
    static const std::map<QString, Drawing> table{
        {"chevron.down", [](QPainter& p, const QColor& c, double w) { strokePolyline(p, c, w, {{0.15, 0.32}, {0.5, 0.68}, {0.85, 0.32}}); }},
        {"checkmark", [](QPainter& p, const QColor& c, double w) { strokePolyline(p, c, w, {{0.14, 0.54}, {0.4, 0.8}, {0.88, 0.2}}); }},
        {"xmark", [](QPainter& p, const QColor& c, double w) {
             strokePolyline(p, c, w, {{0.2, 0.2}, {0.8, 0.8}});
             strokePolyline(p, c, w, {{0.8, 0.2}, {0.2, 0.8}});
         }},
        {"play.fill", [](QPainter& p, const QColor& c, double) {
             QPainterPath path;
             path.moveTo(0.2, 0.08);
             path.lineTo(0.9, 0.5);
             path.lineTo(0.2, 0.92);
             path.closeSubpath();
             p.fillPath(path, c);
         }},
        {"pause.fill", [](QPainter& p, const QColor& c, double) {
             QPainterPath path;
             path.addRoundedRect(QRectF(0.18, 0.1, 0.24, 0.8), 0.05, 0.05);
             path.addRoundedRect(QRectF(0.58, 0.1, 0.24, 0.8), 0.05, 0.05);
             p.fillPath(path, c);
         }},
        {"speaker.wave.2.fill", [](QPainter& p, const QColor& c, double w) {
             p.fillPath(speaker(), c);
             QPainterPath near;
             near.arcMoveTo(QRectF(0.38, 0.3, 0.28, 0.4), -50);
             near.arcTo(QRectF(0.38, 0.3, 0.28, 0.4), -50, 100);
             QPainterPath far;
             far.arcMoveTo(QRectF(0.36, 0.14, 0.56, 0.72), -50);
             far.arcTo(QRectF(0.36, 0.14, 0.56, 0.72), -50, 100);
             p.strokePath(near, strokePen(c, w));
             p.strokePath(far, strokePen(c, w));
         }},
        {"speaker.slash.fill", [](QPainter& p, const QColor& c, double w) {
             p.fillPath(speaker(), c);
             strokePolyline(p, c, w, {{0.66, 0.36}, {0.92, 0.64}});
             strokePolyline(p, c, w, {{0.92, 0.36}, {0.66, 0.64}});
         }},
        {"exclamationmark.triangle", [](QPainter& p, const QColor& c, double w) {
             p.strokePath(triangle(), strokePen(c, w));
             strokePolyline(p, c, w, {{0.5, 0.38}, {0.5, 0.6}});
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawEllipse(QPointF(0.5, 0.75), 0.05, 0.05);
         }},
        {"exclamationmark.triangle.fill", [](QPainter& p, const QColor& c, double) {
             QPainterPath cut;
             cut.addRoundedRect(QRectF(0.455, 0.34, 0.09, 0.3), 0.04, 0.04);
             cut.addEllipse(QPointF(0.5, 0.76), 0.055, 0.055);
             p.fillPath(triangle().subtracted(cut), c);
         }},
        {"checkmark.circle.fill", [](QPainter& p, const QColor& c, double w) {
             QPainterPath disc;
             disc.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
             QPainterPath check;
             check.moveTo(0.3, 0.52);
             check.lineTo(0.45, 0.67);
             check.lineTo(0.72, 0.36);
             QPainterPathStroker stroker;
             stroker.setWidth(std::max(0.08, w / 16));
             stroker.setCapStyle(Qt::RoundCap);
             stroker.setJoinStyle(Qt::RoundJoin);
             p.fillPath(disc.subtracted(stroker.createStroke(check)), c);
         }},
        {"mic", [](QPainter& p, const QColor& c, double w) {
             QPainterPath capsule;
             capsule.addRoundedRect(QRectF(0.35, 0.06, 0.3, 0.56), 0.15, 0.15);
             p.strokePath(capsule, strokePen(c, w));
             QPainterPath cup;
             cup.moveTo(0.2, 0.45);
             cup.cubicTo(0.2, 0.9, 0.8, 0.9, 0.8, 0.45);
             p.strokePath(cup, strokePen(c, w));
             strokePolyline(p, c, w, {{0.5, 0.8}, {0.5, 0.95}});
         }},
        {"display", [](QPainter& p, const QColor& c, double w) {
             QPainterPath screen;
             screen.addRoundedRect(QRectF(0.06, 0.14, 0.88, 0.58), 0.06, 0.06);
             p.strokePath(screen, strokePen(c, w));
             strokePolyline(p, c, w, {{0.5, 0.72}, {0.5, 0.86}});
             strokePolyline(p, c, w, {{0.3, 0.88}, {0.7, 0.88}});
         }},
        {"macwindow", [](QPainter& p, const QColor& c, double w) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.06, 0.14, 0.88, 0.72), 0.08, 0.08);
             p.strokePath(frame, strokePen(c, w));
             strokePolyline(p, c, w, {{0.06, 0.32}, {0.94, 0.32}});
         }},
        {"waveform", [](QPainter& p, const QColor& c, double w) {
             const double heights[] = {0.2, 0.5, 0.8, 0.4, 0.65, 0.3};
             for (int bar = 0; bar < 6; ++bar) {
                 const double x = 0.12 + bar * 0.152;
                 strokePolyline(p, c, w, {{x, 0.5 - heights[bar] / 2}, {x, 0.5 + heights[bar] / 2}});
             }
         }},
        {"text.bubble", [](QPainter& p, const QColor& c, double w) {
             QPainterPath bubble;
             bubble.addRoundedRect(QRectF(0.08, 0.12, 0.84, 0.6), 0.16, 0.16);
             bubble.moveTo(0.28, 0.72);
             bubble.lineTo(0.22, 0.9);
             bubble.lineTo(0.46, 0.72);
             p.strokePath(bubble, strokePen(c, w));
             strokePolyline(p, c, w, {{0.28, 0.34}, {0.72, 0.34}});
             strokePolyline(p, c, w, {{0.28, 0.5}, {0.6, 0.5}});
         }},
        {"chevron.left", [](QPainter& p, const QColor& c, double w) { strokePolyline(p, c, w, {{0.66, 0.15}, {0.32, 0.5}, {0.66, 0.85}}); }},
        {"house", [](QPainter& p, const QColor& c, double w) {
             strokePolyline(p, c, w, {{0.08, 0.5}, {0.5, 0.12}, {0.92, 0.5}});
             strokePolyline(p, c, w, {{0.2, 0.4}, {0.2, 0.88}, {0.8, 0.88}, {0.8, 0.4}});
             strokePolyline(p, c, w, {{0.42, 0.88}, {0.42, 0.64}, {0.58, 0.64}, {0.58, 0.88}});
         }},
        {"arrow.up.right", [](QPainter& p, const QColor& c, double w) {
             strokePolyline(p, c, w, {{0.22, 0.78}, {0.78, 0.22}});
             strokePolyline(p, c, w, {{0.34, 0.22}, {0.78, 0.22}, {0.78, 0.66}});
         }},
        {"film", [](QPainter& p, const QColor& c, double w) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.12, 0.16, 0.76, 0.68), 0.1, 0.1);
             p.strokePath(frame, strokePen(c, w));
             strokePolyline(p, c, w, {{0.3, 0.16}, {0.3, 0.84}});
             strokePolyline(p, c, w, {{0.7, 0.16}, {0.7, 0.84}});
         }},
        {"envelope", [](QPainter& p, const QColor& c, double w) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.1, 0.22, 0.8, 0.56), 0.08, 0.08);
             p.strokePath(frame, strokePen(c, w));
             strokePolyline(p, c, w, {{0.12, 0.26}, {0.5, 0.56}, {0.88, 0.26}});
         }},
        {"doc.on.doc", [](QPainter& p, const QColor& c, double w) {
             // The sheet behind shows only where the front one leaves it uncovered.
             strokePolyline(p, c, w, {{0.3, 0.28}, {0.3, 0.08}, {0.86, 0.08}, {0.86, 0.72}, {0.7, 0.72}});
             QPainterPath front;
             front.addRoundedRect(QRectF(0.14, 0.28, 0.56, 0.64), 0.08, 0.08);
             p.strokePath(front, strokePen(c, w));
         }},
        {"sparkles", [](QPainter& p, const QColor& c, double) {
             // Four-pointed stars: a large one and two small ones around it.
             const auto star = [&](QPointF centre, double radius) {
                 QPainterPath path;
                 const double waist = radius * 0.22;
                 path.moveTo(centre.x(), centre.y() - radius);
                 path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
                 path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
                 path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
                 path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
                 p.fillPath(path, c);
             };
             star({0.42, 0.58}, 0.36);
             star({0.8, 0.22}, 0.18);
             star({0.82, 0.78}, 0.12);
         }},
        {"ellipsis", [](QPainter& p, const QColor& c, double) {
             for (const double x : {0.2, 0.5, 0.8}) {
                 QPainterPath dot;
                 dot.addEllipse(QPointF(x, 0.5), 0.08, 0.08);
                 p.fillPath(dot, c);
             }
         }},
    };
    return table;
}

} // namespace

bool hasSymbol(const QString& name) { return drawings().count(name) != 0; }

void drawSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, double weight) {
    const auto found = drawings().find(name);
    if (found == drawings().end()) return;
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side, side);
    found->second(painter, color, weight);
    painter.restore();
}

} // namespace tovrin
