#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace tovrin {

// Every window the program opens lies on the screen it opens on: no larger than that screen's
// available area (the desktop's panels left out) and moved onto it, a saved frame included.
namespace WindowFit {

// `frame` made to fit `area`: its size clamped to the area's, then moved by the least that puts
// it wholly inside. A frame that already fits is returned as it is.
QRect fitted(QRect frame, QRect area);

// From now on, each window of the program is fitted to its screen as it is shown (an event
// filter on the application). The running program installs it; design runs do not, so their
// windows keep the sizes their scenes ask for.
void install();

// Fits `window` now, on the screen under its centre (else the primary screen); a minimum or
// fixed size larger than that screen is lowered to it.
void apply(QWidget& window);

} // namespace WindowFit
} // namespace tovrin
