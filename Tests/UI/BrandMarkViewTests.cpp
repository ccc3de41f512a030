#include "OrvelUI/Theme/BrandMarkViews.hpp"

#include <QPainter>
#include <QSvgRenderer>

#include <filesystem>

#include "OrvelCore/Foundation/Files.hpp"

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

// The icon theme's files in share/icons are the application's icon as drawn now: the SVG
// document itself and a picture at each usual size. TOVRIN_UPDATE_GOLDEN=1 rewrites them.
TEST_F(BrandMarkView, theIconThemesFilesAreTheApplicationIconAsDrawn) {
    const std::filesystem::path theme = std::filesystem::path(TOVRIN_SOURCE_DIR) / "share/icons/hicolor";
    const bool update = qEnvironmentVariable("TOVRIN_UPDATE_GOLDEN") == "1";
    const auto svg = theme / "scalable/apps/tovrin.svg";
    if (update) {
        std::filesystem::create_directories(svg.parent_path());
        writeFileAtomically(svg, applicationIconSVG(), 0644);
    }
    EXPECT_EQ(readFile(svg), applicationIconSVG());
    for (const int size : applicationIconSizes) {
        SCOPED_TRACE(size);
        const QImage drawn = applicationIconImage(size);
        const auto file = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps/tovrin.png";
        if (update) {
            std::filesystem::create_directories(file.parent_path());
            ASSERT_TRUE(drawn.save(QString::fromStdString(file.string()), "PNG"));
        }
        const QImage installed = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(installed.size(), QSize(size, size)) << file;
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = installed.pixel(x, y), b = drawn.pixel(x, y);
                const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (most > 8) ++differing;
            }
        EXPECT_EQ(differing, 0) << file;
        // The tile's corner is clear, its middle edge the brand orange, the glyphs white.
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
        const QColor edge = drawn.pixelColor(size / 2, size / 10 + 1);
        EXPECT_TRUE(edge.red() > 0xD0 && edge.green() < 0x70 && edge.blue() < 0x40) << edge.name().toStdString();
    }
    const QImage large = applicationIconImage(512);
    EXPECT_EQ(large.pixelColor(190, 256), QColor(Qt::white)) << "the left glyph";
    EXPECT_EQ(applicationIcon().availableSizes().size(), 8) << "every size up to 256 px for the windows";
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
