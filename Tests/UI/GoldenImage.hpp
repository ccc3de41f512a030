#pragma once

#include <QImage>
#include <QWidget>

#include <string>

namespace tovrin {

// The widget drawn at device pixel ratio 1, as the golden pictures are.
QImage renderedImage(QWidget& widget);

// Compares `image` pixel for pixel with Tests/UI/Golden/<name>.png; with
// TOVRIN_UPDATE_GOLDEN=1 it writes the picture instead. A difference writes the picture
// beside the build as <name>.actual.png for a look.
void expectMatchesGolden(const QImage& image, const std::string& name);

} // namespace tovrin
