#pragma once

#include <QString>

class QWidget;

namespace tovrin {

// A painted control that a screen reader meets as one adjustable slider: a value from 0 to a
// maximum, two adjustments of one step each, the words its value reads as, and a setting of
// the value that the control keeps within its range.
class SliderControl {
public:
    virtual ~SliderControl() = default;
    virtual double sliderValue() const = 0;
    virtual double sliderMaximum() const = 0;
    virtual double sliderStep() const = 0;
    virtual QString sliderValueText() const = 0;
    virtual void setSliderValue(double value) = 0;
};

// Makes every widget that is also a `SliderControl` an accessible slider. Call it before
// anything asks for such a widget's accessible form, which is then kept; it may run again.
void installSliderAccessibility();

// Tells assistive technologies that the slider `widget` moved to `value`.
void announceSliderValue(QWidget* widget, double value);

} // namespace tovrin
