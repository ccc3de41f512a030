#pragma once

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <optional>

#include "OrvelCore/Theme/BrandMark.hpp"
#include "OrvelCore/Theme/PillMarkPulse.hpp"

namespace tovrin {

QPainterPath painterPath(const VectorPath& path, const QuoteShape::Fit& fit);
// Both glyphs filled into `frame` (non-zero winding, antialiased), the right at `rightOpacity`.
void drawMark(QPainter& painter, const QRectF& frame, const QColor& left, const QColor& right, double rightOpacity);

// The brand icon as the SVG decoder draws both documents: 17 × 13 points at `scale`
// pixels a point, black on clear, to be tinted (a template); none when a document does not
// decode.
std::optional<QImage> markImage(double scale = 1);
// The application's icon (`applicationIconSVG`) drawn `size` pixels square; the sizes the icon
// theme installs, then the icon of every window.
inline constexpr int applicationIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
QImage applicationIconImage(int size);
QIcon applicationIcon();
// `image`'s shape in `color`.
QImage tinted(const QImage& image, const QColor& color);

// The animated mark of the indicator's pills: 20 × 15 centred in 22 × 22, hidden from
// assistive technologies.
class PillMark : public QWidget {
    Q_OBJECT
public:
    PillMark(MarkLook look, QColor orange, bool reduceMotionOverride, QWidget* parent);
    void setLook(MarkLook look) { m_pulse.setLook(look); update(); }
    void setOrange(QColor orange);
    QSize sizeHint() const override { return {22, 22}; }
    double rightOpacity() const { return m_pulse.rightOpacity(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint(MarkLook::Tint tint) const;

    QColor m_orange;
    PillMarkPulse m_pulse;
};

// The static badge of the settings window and the first-run window: the brand icon in the
// foreground colour, aspect fit in `size` × `size`; nothing when the icon cannot be made.
class MarkBadge : public QWidget {
    Q_OBJECT
public:
    MarkBadge(double size, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};

} // namespace tovrin
