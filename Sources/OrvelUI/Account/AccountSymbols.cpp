#include "OrvelUI/Account/AccountSymbols.hpp"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace tovrin {

void paintAccountSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const auto person = [&](QPointF head, double scale) {
        painter.drawEllipse(QPointF(head.x(), head.y()), 2.3 * scale, 2.3 * scale);
        QPainterPath shoulders;
        const double y = head.y() + 7 * scale;
        shoulders.moveTo(head.x() - 4.2 * scale, y);
        shoulders.cubicTo(head.x() - 4 * scale, y - 3.6 * scale, head.x() + 4 * scale, y - 3.6 * scale,
                          head.x() + 4.2 * scale, y);
        painter.drawPath(shoulders);
    };
    if (name == "person.crop.circle") {
        painter.drawEllipse(c, 6.5, 6.5);
        painter.drawEllipse(QPointF(c.x(), c.y() - 1.6), 2.2, 2.2);
        QPainterPath shoulders;
        shoulders.moveTo(c.x() - 4.3, c.y() + 4.9);
        shoulders.cubicTo(c.x() - 3.4, c.y() + 1.6, c.x() + 3.4, c.y() + 1.6, c.x() + 4.3, c.y() + 4.9);
        painter.drawPath(shoulders);
    } else if (name == "person.2") {
        person(QPointF(c.x() - 2.2, c.y() - 3), 1);
        person(QPointF(c.x() + 4, c.y() - 2.2), 0.8);
    } else if (name == "person.badge.plus") {
        person(QPointF(c.x() - 2, c.y() - 3), 1);
        painter.drawLine(QPointF(c.x() + 5, c.y() - 3.5), QPointF(c.x() + 5, c.y() + 0.5));
        painter.drawLine(QPointF(c.x() + 3, c.y() - 1.5), QPointF(c.x() + 7, c.y() - 1.5));
    } else if (name == "creditcard") {
        const QRectF card(c.x() - 7, c.y() - 4.8, 14, 9.6);
        painter.drawRoundedRect(card, 1.8, 1.8);
        painter.drawLine(QPointF(card.left(), c.y() - 1.8), QPointF(card.right(), c.y() - 1.8));
        painter.drawLine(QPointF(card.left() + 2.5, c.y() + 2), QPointF(card.left() + 5.5, c.y() + 2));
    } else if (name == "gearshape") {
        QPainterPath gear;
        const int teeth = 8;
        for (int index = 0; index < teeth * 2; ++index) {
            const double angle = index * M_PI / teeth;
            const double radius = index % 2 == 0 ? 6.6 : 5.1;
            const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
            if (index == 0)
                gear.moveTo(point);
            else
                gear.lineTo(point);
        }
        gear.closeSubpath();
        painter.drawPath(gear);
        painter.drawEllipse(c, 2.2, 2.2);
    } else if (name == "link") {
        painter.translate(c);
        painter.rotate(-45);
        painter.drawRoundedRect(QRectF(-6.5, -2.4, 7.5, 4.8), 2.4, 2.4);
        painter.drawRoundedRect(QRectF(-1, -2.4, 7.5, 4.8), 2.4, 2.4);
    }
    painter.restore();
}

bool hasAccountSymbol(std::string_view name) {
    return name == "person.crop.circle" || name == "person.2" || name == "person.badge.plus" || name == "creditcard" ||
           name == "gearshape" || name == "link";
}

} // namespace tovrin
