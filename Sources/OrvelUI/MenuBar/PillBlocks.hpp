#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "OrvelCore/MenuBar/IndicatorPills.hpp"
#include "OrvelCore/MenuBar/PillPalette.hpp"
#include "OrvelCore/MenuBar/PillTween.hpp"

namespace tovrin {

QColor pillColor(const PillPalette::Color& color);
QColor withOpacity(QColor color, double opacity);

// The capsule behind a pill: fill, an amber tint of strength `warning` (0 to 1), the
// outline inside the edge and the soft shadow under it.
void paintPillSurface(QPainter& painter, const QRectF& capsule, const PillPalette& palette, double warning);

// The 22 level bars filling `frame` and reaching `bleed` past each side, faded at the ends.
void paintWaveform(QPainter& painter, const QRectF& frame, double bleed, PillWaveform::Levels microphone,
                   PillWaveform::Levels system, const QColor& micColor, const QColor& systemColor);

// The resting indeterminate indicator: twelve spokes, the brightest at `phase` (0 to 11).
void paintPillSpinner(QPainter& painter, const QRectF& box, const QColor& color, int phase = 0);

// The filled symbols only the pills use, beside the theme's: "mic.fill", "text.bubble.fill",
// "tray.and.arrow.down.fill"; any other name goes to the theme's symbols.
void paintPillSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

// A control of the pills: it tracks the pointer for its hover look and shrinks while
// pressed unless motion is reduced. Subclasses paint into the rectangle they are given,
// already scaled about its centre.
class PillControl : public QAbstractButton {
public:
    PillControl(PillPalette palette, QWidget* parent);
    void setPillPalette(PillPalette palette);
    bool hovering() const { return m_hovering; }
    double pressScale() const { return m_press.value(); }

protected:
    virtual void paintControl(QPainter& painter, const QRectF& box) = 0;
    // How the hover look changes: at once unless a control animates it.
    virtual double hoverSeconds() const { return 0; }
    double hoverAmount() const { return m_hover.value(); }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    PillPalette m_palette;

private:
    void pressChanged();

    bool m_hovering = false;
    PillTween m_hover;
    PillTween m_press;
};

// The capsule text button of the pills. It keeps the width of its title, unless that would
// pass `maximumTitleWidth`: then the title is cut at its end and shown whole in the tooltip.
class IndicatorPillButton final : public PillControl {
public:
    IndicatorPillButton(PillPalette palette, QWidget* parent);
    void setTitle(const std::string& title, double maximumWidth = 1e6);
    QString shownTitle() const { return m_shown; }

protected:
    void paintControl(QPainter& painter, const QRectF& box) override;

private:
    QString m_shown;
};

// The round stop button: a red square on a quiet disc that inverts under the pointer.
class StopButton final : public PillControl {
public:
    StopButton(PillPalette palette, const std::string& help, const std::string& label, QWidget* parent);
    void setTexts(const std::string& help, const std::string& label);

protected:
    void paintControl(QPainter& painter, const QRectF& box) override;
    double hoverSeconds() const override { return 0.12; }
};

// The round "xmark" close button of the offer and the meeting reminder.
class PillCloseButton final : public PillControl {
public:
    PillCloseButton(PillPalette palette, const std::string& tooltip, const std::string& label, QWidget* parent);

protected:
    void paintControl(QPainter& painter, const QRectF& box) override;
};

// A spinner that turns on the theme's main queue while it is shown.
class PillSpinner final : public QWidget {
public:
    PillSpinner(QColor color, QWidget* parent);
    ~PillSpinner() override;
    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_phase = 0;
    std::optional<std::uint64_t> m_timer;
};

// A region of a pill that only names itself to assistive technologies and shows a tooltip;
// presses fall through to the pill under it.
class PillAccessibleGroup final : public QWidget {
public:
    explicit PillAccessibleGroup(QWidget* parent);
    void setTexts(const std::string& label, const std::string& tooltip);
};

} // namespace tovrin
