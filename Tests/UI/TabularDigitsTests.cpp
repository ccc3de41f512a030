#include "OrvelUI/Theme/TabularDigits.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using TabularDigitsTest = ThemeSheetTest;

TEST_F(TabularDigitsTest, numbersOfAsManyDigitsTakeTheSameWidth) {
    for (const QFont& font : {themeFont(13, FontStyle::Weight::regular), themeFont(12, FontStyle::Weight::semibold)}) {
        SCOPED_TRACE(font.toString().toStdString());
        const double cell = TabularDigits::cellWidth(font);
        const QFontMetricsF metrics(font);
        ASSERT_GT(cell, 0);
        EXPECT_GE(cell, metrics.horizontalAdvance(QStringLiteral("1")));
        EXPECT_GE(cell, metrics.horizontalAdvance(QStringLiteral("8")));
        struct Case {
            QString text;
            double width;
        };
        for (const Case& c : {Case{"", 0}, Case{"1", cell}, Case{"8", cell}, Case{"111", 3 * cell}, Case{"404", 3 * cell},
                              Case{"1:05", 3 * cell + metrics.horizontalAdvance(QStringLiteral(":"))},
                              Case{"9:41 AM", 3 * cell + metrics.horizontalAdvance(QStringLiteral(":")) +
                                                  metrics.horizontalAdvance(QStringLiteral(" AM"))}}) {
            SCOPED_TRACE(c.text.toStdString());
            EXPECT_NEAR(TabularDigits::width(font, c.text), c.width, 0.01);
        }
    }
}

// The columns of `image` that hold ink, as the left and right ends.
std::pair<int, int> inkSpan(const QImage& image) {
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST_F(TabularDigitsTest, aNarrowDigitStandsInTheMiddleOfItsCell) {
    const QFont font = themeFont(26, FontStyle::Weight::regular);
    const QFontMetricsF metrics(font);
    const double cell = TabularDigits::cellWidth(font);
    auto drawn = [&](const QString& text, bool tabular) {
        QImage image(static_cast<int>(std::ceil(3 * cell)) + 20, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (tabular) TabularDigits::draw(painter, QPointF(10, 44), text);
        else painter.drawText(QPointF(10, 44), text);
        painter.end();
        return inkSpan(image);
    };
    for (const QString& digit : {QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("7")}) {
        SCOPED_TRACE(digit.toStdString());
        const auto plain = drawn(digit, false);
        const auto celled = drawn(digit, true);
        ASSERT_LE(celled.first, celled.second) << "the digit is drawn";
        const double shift = (cell - metrics.horizontalAdvance(digit)) / 2;
        EXPECT_NEAR(celled.first - plain.first, shift, 1.0);
        EXPECT_NEAR(celled.second - plain.second, shift, 1.0);
        // Behind two wide digits a narrow one starts two cells in.
        const auto behind = drawn(QStringLiteral("00") + digit, true);
        EXPECT_NEAR(behind.second - plain.second, 2 * cell + shift, 1.0);
    }
}

} // namespace
} // namespace tovrin
