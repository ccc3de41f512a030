#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/MenuBar/IndicatorContent.hpp"
#include "OrvelCore/MenuBar/PillPalette.hpp"

class QAbstractButton;

namespace tovrin {

// The saving, saved, error and notice messages of the indicator: a 44-point capsule in the
// middle of the 520 x 72 panel. A text that would widen the row past the panel is cut at
// its end and shown whole in the tooltip. The row draws its buttons itself and takes their
// clicks; each also has a button of its own over it, which assistive technologies name and
// press.
class IndicatorMessageRowView : public QWidget {
public:
    IndicatorMessageRowView(PillPalette palette, QWidget* parent);

    void setRow(std::optional<IndicatorMessageRow> row);
    void setPalette(PillPalette palette);
    // The row's buttons call this with their action.
    std::function<void(IndicatorMessageRow::Action)> onAction;
    // The buttons as assistive technologies reach them, in the row's order.
    const std::vector<QAbstractButton*>& buttons() const { return m_buttons; }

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
    void placeButtons();

    PillPalette m_palette;
    std::optional<IndicatorMessageRow> m_row;
    struct Laid {
        QRectF capsule;
        QRectF leading;
        QRectF textRect;
        QString text;
        std::vector<QRectF> buttons;
    } m_layout;
    std::vector<QAbstractButton*> m_buttons;
};

} // namespace tovrin
