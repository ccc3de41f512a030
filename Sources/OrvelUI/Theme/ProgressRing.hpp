#pragma once

#include <QRectF>
#include <QWidget>

namespace tovrin {

// The indeterminate progress mark: three quarters of a ring in the secondary ink, drawn still
// so that pictures of it are stable: 12 points for the mini size, 16 for the small.
class ProgressRing final : public QWidget {
public:
    enum class Size { mini, small };
    explicit ProgressRing(Size size, QWidget* parent = nullptr);
    // Draws the ring into `box` with the painter as it is (so its opacity applies).
    static void paint(QPainter& painter, const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovrin
