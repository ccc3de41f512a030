#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace tovrin {

// Numbers drawn with every digit in a cell as wide as the font's widest digit, so a count or
// a clock that changes keeps its width and its neighbours stay put. The faces of these
// systems are reached through a Qt that cannot switch them to their tabular figures, so the
// cells are laid out here; other characters keep their own advance.
namespace TabularDigits {

// The width of one digit's cell in `font`.
double cellWidth(const QFont& font);
// How far `text` reaches when drawn so.
double width(const QFont& font, const QString& text);
// Draws `text` in the painter's font and pen from `baseline` (its left end); each digit
// stands in the middle of its cell.
void draw(QPainter& painter, QPointF baseline, const QString& text);

} // namespace TabularDigits
} // namespace tovrin
