#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "OrvelCore/Theme/Animation.hpp"
#include "OrvelCore/Theme/Theme.hpp"

class QAbstractScrollArea;

namespace tovrin {

// Text drawn in a theme colour that follows the appearance. Qt::PlainText as `format` shows
// a text from outside (a name, a service's message) exactly as written.
class ThemeText : public QLabel {
public:
    ThemeText(const QString& text, FontStyle font, DynamicColor color, QWidget* parent,
              Qt::TextFormat format = Qt::PlainText);

private:
    void recolour();
    DynamicColor m_color;
};

// A button drawn by the theme: it repaints when the appearance changes and remembers
// whether the pointer is over it.
class ThemedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ThemedButton(QWidget* parent);
    bool hovering() const { return m_hovering; }
    // A button whose work is under way (a connection it started) may keep the keyboard while
    // it waits: it looks disabled and takes no press, so that a second press is lost instead
    // of going to the control after it, as it would were the button disabled under the keyboard.
    void setWaiting(bool waiting);
    bool waiting() const { return m_waiting; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Return and Enter press it, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    // The opacity of the whole control: 1 enabled, `disabled` when not or while it waits.
    double enabledOpacity(double disabled = disabledOpacity) const;

private:
    bool m_hovering = false;
    bool m_waiting = false;
};

// The filled primary button: page-coloured label on an ink capsule, 28 high.
class PrimaryButton : public ThemedButton {
    Q_OBJECT
public:
    PrimaryButton(const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the label inside `rect`; the record button adds its dot.
    virtual void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color);
};

// The quiet capsule button: a tinted label, a hover fill and, when bordered, an outline.
class QuietButton : public ThemedButton {
    Q_OBJECT
public:
    enum class Border { none, bordered };
    QuietButton(const QString& text, Border border, DynamicColor tint, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Border m_border;
    DynamicColor m_tint;
};

// The theme's switch: a 32 × 18 capsule whose knob slides over 0.15 s. Its text is not
// drawn (callers place a label beside it) but names it for assistive technologies.
class TovrinSwitch : public ThemedButton {
    Q_OBJECT
public:
    explicit TovrinSwitch(const QString& accessibleLabel, QWidget* parent);
    QSize sizeHint() const override { return {32, 18}; }
    // Where the knob is drawn: 0 leading, 1 trailing.
    double knobPosition() const { return m_knob; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void follow(bool on);

    double m_knob = 0;
    Animation m_slide;
};

// The theme's check box: a 14-point rounded box edged in the strong border colour on the raised
// surface, ticked in ink, and its text in ink 7 points after it, with 6 points of room round
// both for the keyboard's ring. The desktop style's box all but vanishes on the dark page. A
// click anywhere on it, the text too, toggles it.
class ThemeCheckBox : public QCheckBox {
    Q_OBJECT
public:
    ThemeCheckBox(const QString& text, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int inset = 6;
    static constexpr double boxSide = 14;
    static constexpr double textGap = 7;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }
};

// A one-point separator in the hairline colour, as wide as it is given.
// The rounded card that groups rows on a page: the surface colour inside a one-point border.
class BorderedCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 32-point fade into `background` laid over the foot of a scroll area; it takes no
// clicks and is hidden from assistive technologies.
class ScrollFooterFade : public QWidget {
    Q_OBJECT
public:
    ScrollFooterFade(DynamicColor background, QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    DynamicColor m_background;
    QObject* m_area; // only compared: the area may be part way through its destruction
    QPointer<QWidget> m_viewport;
};

// For a checkable button whose checked state shows its owner's selection (a tab, a sidebar
// place) and whose clicks never check it themselves. A screen reader toggles such a button
// rather than clicking it: the toggle is taken back to what `selected` says and the button
// reports a click, so the owner chooses as it does for the mouse.
void clickWhenToggled(QAbstractButton& button, std::function<bool()> selected);

// The scroll bars of `area`: shown only while needed, or never when indicators are hidden
// (the content still scrolls). Nothing happens for no area.
void applyOverlayScroller(QAbstractScrollArea* area, bool showsIndicators);

} // namespace tovrin
