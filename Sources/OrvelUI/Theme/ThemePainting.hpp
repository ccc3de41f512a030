#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <string_view>

#include "OrvelCore/Theme/Theme.hpp"

class QPainter;

namespace tovrin {

// The colour under the current appearance of the theme environment, or under `appearance`.
QColor themeColor(DynamicColor color);
QColor themeColor(DynamicColor color, Appearance appearance);
QColor rgbColor(std::uint32_t rgb, double opacity = 1);

// The font of a role, by pixel size: Inter, DejaVu Serif for serif titles, DejaVu Sans Mono
// for monospaced text.
QFont themeFont(FontStyle style);
QFont themeFont(double size, FontStyle::Weight weight, FontStyle::Design design = FontStyle::Design::standard);

QString qtText(std::string_view text);
// `localized` of the key, as a Qt string.
QString localizedText(std::string_view key);

// A capsule filling `rect` (its ends are half circles of the shorter side).
QPainterPath capsulePath(const QRectF& rect);
enum class Outline { capsule, circle };
// Strokes the outline of `rect` with a line `width` wide lying inside its edge.
void strokeInside(QPainter& painter, const QRectF& rect, double width, const QColor& color, Outline outline);

} // namespace tovrin
