#include "OrvelUI/Handoff/SplitHalfButton.hpp"

#include <QKeyEvent>
#include <QPainter>

#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

SplitHalfButton::SplitHalfButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SplitHalfButton::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor(Theme::accent), 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
}

void SplitHalfButton::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Down && (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier)) {
        if (openMenu && isEnabled()) openMenu();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (isEnabled()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event); // Space
}

void SplitHalfButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (onHover) onHover(true);
}

void SplitHalfButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (onHover) onHover(false);
}

} // namespace tovrin
