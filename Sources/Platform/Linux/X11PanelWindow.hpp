#pragma once

class QWindow;

namespace tovrin {

// What a floating indicator panel asks of the X11 window manager. Each does nothing off X11
// (offscreen tests, Wayland).
namespace X11PanelWindow {

// Above other windows, on every desktop, out of the task bar and the pager: written into
// _NET_WM_STATE before the window is first mapped, and asked of the window manager after.
void keepAboveOnEveryDesktop(QWindow& window);

// Whether a compositing manager owns _NET_WM_CM_S<n> of the window's screen, so that a
// translucent window blends and its opacity shows.
bool compositorRunning();

} // namespace X11PanelWindow

} // namespace tovrin
