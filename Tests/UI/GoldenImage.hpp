#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <string>

namespace tovrin {

// The widget drawn at device pixel ratio 1, as the golden pictures are.
QImage renderedImage(QWidget& widget);

// Compares `image` pixel for pixel with Tests/UI/Golden/<name>.png; with
// TOVRIN_UPDATE_GOLDEN=1 it writes the picture instead. A difference writes the picture
// beside the build as <name>.actual.png for a look.
void expectMatchesGolden(const QImage& image, const std::string& name);

// WCAG's contrast ratio of two colours.
double contrastRatio(QColor a, QColor b);

// The box at the leading end of a check box drawn in `image` at `place`: the first run of
// columns from the leading edge that holds anything other than `background`, and the contrast
// of its strongest pixel against the background (1 when nothing is drawn).
struct LeadingBox {
    int width = 0;
    double strongest = 1;
};
LeadingBox leadingBox(const QImage& image, const QRect& place, QColor background);

} // namespace tovrin
