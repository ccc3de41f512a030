#include "UI/FocusRingPixels.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>

#include "OrvelUI/Theme/KeyboardFocus.hpp"

namespace tovrin {

RingAndText ringAndText(QWidget& window, QAbstractButton& tab) {
    tab.clearFocus(); // the window may have given it the focus when it opened
    QApplication::processEvents();
    tab.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const bool shown = KeyboardFocus::showsRingOn(&tab);
    const QImage ringed = tab.grab().toImage();
    tab.clearFocus();
    window.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const QImage plain = tab.grab().toImage();
    RingAndText found;
    found.shown = shown;
    const QColor background = plain.pixelColor(0, 0);
    const int underline = plain.height() - 4; // a selected tab's underline runs along its foot
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (y < underline && plain.pixelColor(x, y) != background) found.text |= QRect(x, y, 1, 1);
            if (ringed.pixelColor(x, y) != plain.pixelColor(x, y)) found.ring |= QRect(x, y, 1, 1);
        }
    for (int y = found.text.top(); y <= found.text.bottom(); ++y)
        for (int x = found.text.left(); x <= found.text.right(); ++x)
            if (ringed.pixelColor(x, y) != plain.pixelColor(x, y)) found.crosses = true;
    for (int y = underline; y < plain.height(); ++y)
        for (int x = found.text.left(); x <= found.text.right(); ++x)
            if (plain.pixelColor(x, y) != background && ringed.pixelColor(x, y) != plain.pixelColor(x, y))
                found.footKept = false;
    return found;
}

RingAndText ringAndTextAround(QWidget& window, QAbstractButton& control, int reach) {
    const QRect around(control.mapTo(&window, QPoint(-reach, -reach)), control.size() + QSize(2 * reach, 2 * reach));
    control.clearFocus();
    QApplication::processEvents();
    control.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const bool shown = KeyboardFocus::showsRingOn(&control);
    const QImage ringed = window.grab(around).toImage();
    control.clearFocus();
    window.setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const QImage plain = window.grab(around).toImage();
    RingAndText found;
    found.shown = shown;
    const QRect own(reach, reach, control.width(), control.height());
    const QColor background = plain.pixelColor(own.topLeft()); // no digit reaches a corner
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (own.contains(x, y) && plain.pixelColor(x, y) != background) found.text |= QRect(x, y, 1, 1);
            if (ringed.pixelColor(x, y) != plain.pixelColor(x, y)) found.ring |= QRect(x, y, 1, 1);
        }
    for (int y = found.text.top(); y <= found.text.bottom(); ++y)
        for (int x = found.text.left(); x <= found.text.right(); ++x)
            if (ringed.pixelColor(x, y) != plain.pixelColor(x, y)) found.crosses = true;
    found.ring.translate(-reach, -reach);
    found.text.translate(-reach, -reach);
    return found;
}

} // namespace tovrin
