#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "OrvelCore/MenuBar/IndicatorContent.hpp"
#include "OrvelCore/MenuBar/PillPalette.hpp"

namespace tovrin {

// The saving, saved, error and notice messages of the indicator: a 44-point capsule in the
// middle of the 520 x 72 panel. A text that would widen the row past the panel is cut at
// its end and shown whole in the tooltip.
class IndicatorMessageRowView : public QWidget {
public:
    IndicatorMessageRowView(PillPalette palette, QWidget* parent);

    void setRow(std::optional<IndicatorMessageRow> row);
    void setPalette(PillPalette palette);
    // The row's buttons call this with their action.
    std::function<void(IndicatorMessageRow::Action)> onAction;

    QSize sizeHint() const override { return {520, 72}; }
    // Where the capsule and the text lie, in the view's points.
    QRectF capsuleRect() const { return m_layout.capsule; }
    QString shownText() const { return m_layout.text; }
    QRectF textRect() const { return m_layout.textRect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    PillPalette m_palette;
    std::optional<IndicatorMessageRow> m_row;
    struct Laid {
        QRectF capsule;
        QRectF leading;
        QRectF textRect;
        QString text;
        std::vector<QRectF> buttons;
    } m_layout;
};

} // namespace tovrin
