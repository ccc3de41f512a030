#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tovrin {

// The program's own symbols, drawn as shapes in `box` in `color`, by the names the views
// use: "chevron.down", "checkmark", "xmark", "play.fill", "pause.fill",
// "exclamationmark.triangle", "exclamationmark.triangle.fill", "checkmark.circle.fill",
// "mic", "speaker.wave.2", "rectangle.on.rectangle", "macwindow", "display", "waveform",
// "text.bubble", "chevron.left", "house", "ellipsis".
// An unknown name draws nothing. `weight` is the stroke width for outlined symbols.
void drawSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, double weight = 1.5);
bool hasSymbol(const QString& name);

} // namespace tovrin
