#pragma once

#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace tovrin {

// The symbols of the recordings window's lists and bars by their names: "doc.text",
// "person.2.fill", "magnifyingglass", "xmark.circle.fill", and every symbol of the theme
// ("mic", "text.bubble", ...). Drawn to fill the square in the middle of `box` in `color`;
// `weight` is the stroke width of outlined symbols. An unknown name draws nothing.
void paintRecordingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                           double weight = 1.3);
bool hasRecordingsSymbol(std::string_view name);

} // namespace tovrin
