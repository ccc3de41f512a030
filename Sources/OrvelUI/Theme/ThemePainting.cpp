#include "OrvelUI/Theme/ThemePainting.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"

namespace tovrin {

QColor themeColor(DynamicColor color) { return themeColor(color, ThemeEnvironment::current().scheme()); }

QColor themeColor(DynamicColor color, Appearance appearance) { return rgbColor(color.resolved(appearance)); }

QColor rgbColor(std::uint32_t rgb, double opacity) {
    QColor color(redOf(rgb), greenOf(rgb), blueOf(rgb));
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont themeFont(double size, FontStyle::Weight weight, FontStyle::Design design) {
    QFont font;
    switch (design) {
    case FontStyle::Design::standard: font.setFamilies({"Inter", "DejaVu Sans"}); break;
    case FontStyle::Design::serif: font.setFamilies({"DejaVu Serif"}); break;
    case FontStyle::Design::monospaced: font.setFamilies({"DejaVu Sans Mono"}); break;
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    switch (weight) {
    case FontStyle::Weight::regular: font.setWeight(QFont::Normal); break;
    case FontStyle::Weight::medium: font.setWeight(QFont::Medium); break;
    case FontStyle::Weight::semibold: font.setWeight(QFont::DemiBold); break;
    case FontStyle::Weight::bold: font.setWeight(QFont::Bold); break;
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont themeFont(FontStyle style) { return themeFont(style.size, style.weight, style.design); }

QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString localizedText(std::string_view key) { return qtText(localized(key)); }

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double width, const QColor& color, Outline outline) {
    if (color.alpha() == 0 || width <= 0) return;
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    if (outline == Outline::capsule) painter.drawPath(capsulePath(inner));
    else painter.drawEllipse(inner);
    painter.restore();
}

} // namespace tovrin
