#include "OrvelUI/Theme/ProgressRing.hpp"

#include <QPainter>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

ProgressRing::ProgressRing(Size size, QWidget* parent)
    : QWidget(parent) {
    const int side = size == Size::mini ? 12 : 16;
    setFixedSize(side, side);
    setAccessibleName(localizedText("In progress"));
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

void ProgressRing::paint(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = box.width() >= 16 ? 2 : 1.5;
    painter.setPen(QPen(themeColor(Theme::secondaryInk), stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = box.adjusted(stroke, stroke, -stroke, -stroke);
    painter.drawArc(ring, 90 * 16, -270 * 16);
    painter.restore();
}

} // namespace tovrin
