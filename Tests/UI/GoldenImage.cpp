#include "UI/GoldenImage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tovrin {

QImage renderedImage(QWidget& widget) {
    widget.ensurePolished();
    widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

void expectMatchesGolden(const QImage& image, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(TOVRIN_SOURCE_DIR) / "Tests/UI/Golden" / (name + ".png");
    const char* update = std::getenv("TOVRIN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(image.save(QString::fromStdString(golden.string()))) << golden;
        return;
    }
    const QImage expected(QString::fromStdString(golden.string()));
    ASSERT_FALSE(expected.isNull()) << "no golden picture " << golden << " (make it with TOVRIN_UPDATE_GOLDEN=1)";
    const QImage actual = image.convertToFormat(expected.format());
    bool same = actual.size() == expected.size();
    int differing = 0;
    // Qt's blending has a path per processor's vector instructions, and they round a
    // translucent pixel apart by a level: a channel one level off is the same picture.
    const auto near = [](QRgb a, QRgb b) {
        const auto close = [](int first, int second) { return std::abs(first - second) <= 1; };
        return close(qRed(a), qRed(b)) && close(qGreen(a), qGreen(b)) && close(qBlue(a), qBlue(b)) &&
               close(qAlpha(a), qAlpha(b));
    };
    if (same) {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                if (!near(actual.pixel(x, y), expected.pixel(x, y))) ++differing;
        same = differing == 0;
    }
    if (!same) {
        const auto written = std::filesystem::path(TOVRIN_BINARY_DIR) / (name + ".actual.png");
        image.save(QString::fromStdString(written.string()));
        ADD_FAILURE() << name << " differs from its golden picture (" << differing << " pixels, size "
                      << actual.width() << "x" << actual.height() << " against " << expected.width() << "x"
                      << expected.height() << "); see " << written;
    }
}

double contrastRatio(QColor a, QColor b) {
    const auto luminance = [](QColor color) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

LeadingBox leadingBox(const QImage& image, const QRect& place, QColor background) {
    const auto drawnIn = [&](int x) {
        for (int y = place.top(); y <= place.bottom(); ++y)
            if (image.pixelColor(x, y) != background) return true;
        return false;
    };
    int starts = place.left();
    while (starts < place.right() && !drawnIn(starts))
        ++starts;
    int ends = starts;
    while (ends < place.right() && drawnIn(ends))
        ++ends;
    LeadingBox box{.width = ends - starts};
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = starts; x < ends; ++x)
            box.strongest = std::max(box.strongest, contrastRatio(image.pixelColor(x, y), background));
    return box;
}

} // namespace tovrin
