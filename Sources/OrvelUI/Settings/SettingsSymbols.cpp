#include "OrvelUI/Settings/SettingsSymbols.hpp"

#include <QPainter>
#include <QPainterPath>

#include "OrvelUI/Account/AccountSymbols.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

void paintSettingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                         double weight) {
    if (hasAccountSymbol(name)) {
        paintAccountSymbol(painter, name, box, color);
        return;
    }
    const QString symbol = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (hasSymbol(symbol)) {
        drawSymbol(painter, symbol, box.adjusted(1, 1, -1, -1), color, weight);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    if (name == "record.circle") {
        painter.drawEllipse(c, 6.5, 6.5);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(c, 3, 3);
    } else if (name == "calendar") {
        const QRectF page(c.x() - 6.5, c.y() - 5.5, 13, 12);
        painter.drawRoundedRect(page, 2, 2);
        painter.drawLine(QPointF(page.left(), c.y() - 2), QPointF(page.right(), c.y() - 2));
        painter.drawLine(QPointF(c.x() - 3, page.top() - 1.5), QPointF(c.x() - 3, page.top() + 1.5));
        painter.drawLine(QPointF(c.x() + 3, page.top() - 1.5), QPointF(c.x() + 3, page.top() + 1.5));
    } else if (name == "paperplane") {
        QPainterPath plane;
        plane.moveTo(c.x() - 6.5, c.y() - 0.5);
        plane.lineTo(c.x() + 6.5, c.y() - 6);
        plane.lineTo(c.x() + 1.5, c.y() + 6.5);
        plane.lineTo(c.x() - 1, c.y() + 1.5);
        plane.closeSubpath();
        painter.drawPath(plane);
        painter.drawLine(QPointF(c.x() - 1, c.y() + 1.5), QPointF(c.x() + 6.5, c.y() - 6));
    }
    painter.restore();
}

} // namespace tovrin
