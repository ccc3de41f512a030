// What the keyboard's ring changes on a control, read from its pixels.
#pragma once

#include <QRect>

class QAbstractButton;
class QWidget;

namespace tovrin {

// The keyboard's ring round a tab, in the tab's own pixels: what the ring changes against the
// tab without the focus, and the bounding box of the tab's text (its underline left out).
struct RingAndText {
    QRect ring;
    QRect text;
    bool crosses = false;  // a pixel the ring changes lies on the text's box
    bool footKept = true;  // what is drawn along the foot under the title (an underline) shows as it was
    bool shown = false;    // the ring was on while the tab had the keyboard
};

// Gives `tab` the keyboard by Tab, then takes it away to `window`, and compares the two pictures.
RingAndText ringAndText(QWidget& window, QAbstractButton& tab);

// The same for a control that wears its ring outside itself (a time mark), read from the
// pixels of `window` within `reach` of the control: the ring, and the box of the control's own
// text, both in the control's coordinates.
RingAndText ringAndTextAround(QWidget& window, QAbstractButton& control, int reach);

} // namespace tovrin
