#include "OrvelUI/Theme/BrandMarkViews.hpp"

#include <QPainter>
#include <QSvgRenderer>

#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

using BrandMarkView = ThemeSheetTest;

// The share of pixels whose coverage differs by more than a quarter between two drawings.
double differingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 64) ++differing;
    return double(differing) / (a.width() * a.height());
}

TEST_F(BrandMarkView, theProgramsReaderAndTheSvgDecoderDrawTheGlyphsAlike) {
    const QSize size(638, 484); // one pixel per unit of the view box
    for (const auto& [name, document, path] :
         {std::tuple{"left", markLeftSVG, &leftGlyphPath()}, std::tuple{"right", markRightSVG, &rightGlyphPath()}}) {
        SCOPED_TRACE(name);
        QImage ours(size, QImage::Format_ARGB32_Premultiplied);
        ours.fill(Qt::transparent);
        {
            QPainter painter(&ours);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(painterPath(*path, QuoteShape::fit({0, 0, 638, 484})), Qt::black);
        }
        QImage decoded(size, QImage::Format_ARGB32_Premultiplied);
        decoded.fill(Qt::transparent);
        {
            QSvgRenderer renderer(QByteArray(document.data(), static_cast<qsizetype>(document.size())));
            ASSERT_TRUE(renderer.isValid());
            QPainter painter(&decoded);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, 638, 484));
        }
        EXPECT_LT(differingShare(ours, decoded), 0.002);
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        EXPECT_GT(differingShare(ours, blank), 0.05); // the glyph covers a good part of the box
    }
    const auto icon = markImage();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(17, 13));
    EXPECT_EQ(icon->text("Description"), "Tovrin");
}

TEST_F(BrandMarkView, sheet) {
    ThemeSheet sheet(420);
    const QColor orange = rgbColor(brandOrange);
    const QColor deep = rgbColor(brandOrangeDeep);
    using Tint = MarkLook::Tint;
    theme->appearance().setReduceMotionOverride(true); // still glyphs for the picture
    sheet.add("pill mark: brand", sheet.row({new PillMark({Tint::brand, Tint::brand, false}, orange, false, nullptr),
                                             new PillMark({Tint::brand, Tint::brand, false}, deep, false, nullptr)}));
    sheet.add("pill mark: recording", sheet.row({new PillMark({Tint::brand, Tint::record, true}, orange, false, nullptr),
                                                 new PillMark({Tint::record, Tint::record, false}, orange, false, nullptr)}));
    sheet.add("badge: 16, 32, 64", sheet.row({new MarkBadge(16, nullptr), new MarkBadge(32, nullptr), new MarkBadge(64, nullptr)}));
    expectGoldenInBothAppearances(sheet, "brand-mark");
}

TEST_F(BrandMarkView, theRightGlyphBreathesUnlessTheOwnerOverridesMotion) {
    using Tint = MarkLook::Tint;
    PillMark breathing({Tint::brand, Tint::record, true}, rgbColor(brandOrange), false, nullptr);
    PillMark still({Tint::brand, Tint::record, true}, rgbColor(brandOrange), true, nullptr);
    queue.advanceBy(900ms);
    EXPECT_NEAR(breathing.rightOpacity(), 0.5, 0.01);
    EXPECT_EQ(still.rightOpacity(), 1.0);
}

} // namespace
} // namespace tovrin
