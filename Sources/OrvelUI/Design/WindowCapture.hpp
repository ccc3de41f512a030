#pragma once

#include <QByteArray>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "OrvelCore/Design/DesignRecorders.hpp"
#include "OrvelCore/Design/SceneTask.hpp"

namespace tovrin {

// A window's picture and how it was taken.
struct WindowPicture {
    std::optional<QByteArray> png; // none when no way gave a picture
    std::string way;
};

// The window alone. On an X11 display a shown window is read from the screen by its id
// ("x11"); offscreen, or when the screen gives nothing, the widget draws itself ("qt render").
WindowPicture captureImage(QWidget& window);

// The window and the program's own windows that meet its frame grown by 400 on every side (a
// menu or popup of it), as one picture: read from the screen on X11 ("x11, N windows"), else
// drawn together ("qt composite (…)"). A window that is not shown gives "window not listed".
WindowPicture captureWindowGroup(QWidget& window);

// Where one run's pictures go, and the run's log of captures.
struct CaptureTarget {
    std::filesystem::path out;
    std::string variant;
    CaptureLog& log;
    SceneTimers& timers;
    int written = 0; // pictures written so far
};

// Brings `window` to the front with no focused control, moves it off the pointer when the
// pointer is over it, waits `wait` seconds, captures it and writes "<name>-<variant>.png".
// The log always gets its line, also when no picture came or the file was not written.
SceneTask captureWindow(std::string name, QWidget* window, CaptureTarget& target, double wait);

} // namespace tovrin
