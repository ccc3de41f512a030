#include "UI/GoldenImage.hpp"

#include <gtest/gtest.h>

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
    if (same) {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                if (actual.pixel(x, y) != expected.pixel(x, y)) ++differing;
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

} // namespace tovrin
