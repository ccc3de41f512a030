#pragma once

#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace tovrin {

// The account popover's line symbols, stroked in `box` (16 × 16) in `color`: "person.crop.circle",
// "person.2", "person.badge.plus", "creditcard", "gearshape" and "link". An unknown name
// draws nothing.
void paintAccountSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);
bool hasAccountSymbol(std::string_view name);

} // namespace tovrin
