#pragma once

#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace tovrin {

// The settings sidebar's symbols by their names ("gearshape", "person.crop.circle", "mic",
// "record.circle", "calendar", "paperplane"), stroked in a 16 × 16 `box`.
void paintSettingsSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color,
                         double weight);

} // namespace tovrin
