#pragma once

#include <functional>

namespace tovrin {

// Whether the desktop shows the see-through parts of a window as such: a compositing manager
// runs. Without one (plain openbox, i3 and many X11 sessions) a translucent window shows black
// where it is clear, so the popovers draw themselves opaque and square instead. The composition
// root installs the desktop's check; without one, windows are taken as composited. Asked
// afresh each time a popover is made. Main thread only.
std::function<bool()>& compositingCheck();
bool windowsComposited();

} // namespace tovrin
