#include "OrvelUI/Theme/TabularDigits.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tovrin::TabularDigits {
namespace {

bool isDigit(QChar character) { return character >= QLatin1Char('0') && character <= QLatin1Char('9'); }

} // namespace

double cellWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

double width(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double cell = cellWidth(font);
    double reach = 0;
    // Runs of other characters are measured whole, so their kerning and ligatures hold.
    QString run;
    for (const QChar character : text) {
        if (!isDigit(character)) {
            run += character;
            continue;
        }
        reach += metrics.horizontalAdvance(run) + cell;
        run.clear();
    }
    return reach + metrics.horizontalAdvance(run);
}

void draw(QPainter& painter, QPointF baseline, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double cell = cellWidth(painter.font());
    double x = baseline.x();
    QString run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        painter.drawText(QPointF(x, baseline.y()), run);
        x += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar character : text) {
        if (!isDigit(character)) {
            run += character;
            continue;
        }
        flush();
        const double advance = metrics.horizontalAdvance(character);
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline.y()), QString(character));
        x += cell;
    }
    flush();
}

} // namespace tovrin::TabularDigits
