#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Design/DesignRecorders.hpp"
#include "OrvelCore/Design/SceneTask.hpp"
#include "OrvelCore/Foundation/Files.hpp"

namespace tovrin {

// A window's picture and how it was taken.
struct WindowPicture {
    std::optional<QByteArray> png; // none when no way gave a picture
    std::string way;
};

// The window alone. On an X11 display a shown window is read from the screen by its id
// ("x11"); offscreen, or when the screen gives nothing, the widget draws itself ("qt render").
// A window that reaches past its screen's edge is drawn too: the screen holds only part of it.
WindowPicture captureImage(QWidget& window);

// The window and the program's own windows that meet its frame grown by 400 on every side (a
// menu or popup of it), as one picture: read from the screen on X11 ("x11, N windows") when
// all of them are on it and opaque, else drawn together ("qt composite (…)"). A window that is
// not shown gives "window not listed".
WindowPicture captureWindowGroup(QWidget& window);

// When one picture of captureWindow was asked for, when its wait ended and when it was kept,
// and what the scenes had slept by their script when it woke.
struct CaptureTiming {
    std::string picture;
    double wait = 0; // seconds, as the scene asked
    std::chrono::steady_clock::time_point asked, woke, kept;
    std::chrono::nanoseconds sleptAtWake{0};
};

// Where one run's pictures go, and the run's log of captures.
struct CaptureTarget {
    std::filesystem::path out;
    std::string variant;
    CaptureLog& log;
    SceneTimers& timers;
    int written = 0;                      // pictures under their names so far
    std::unique_ptr<FolderBatch> pictures; // taken, not yet under their names
    std::vector<CaptureTiming>* timings = nullptr; // when someone times the run
};

// Keeps the picture `file` (a name in the output folder): written at once under a staging
// name, under its own when the pictures are published. False, with its warning, when it
// could not be written.
bool keepPicture(CaptureTarget& target, const std::string& file, const QByteArray& png);

// Waits once for the kept pictures to reach the disk and gives each its name: each that
// lands counts as written, each that does not logs its warning.
void publishPictures(CaptureTarget& target);

// Until `window`, shown, has had its first frame on the X server since it was shown (at most
// a second); at once offscreen, where every picture is drawn.
SceneTask untilFirstFrame(QPointer<QWidget> window, SceneTimers& timers);

// Brings `window` to the front with no focused control, moves the pointer off every window
// of the program and, on X11, the window back onto the screen when it reaches past an edge,
// waits `wait` seconds and for the window's first frame, captures it and keeps
// "<name>-<variant>.png". The log always gets its line, also when no picture came or the
// file was not written; on X11 it ends in " (under the pointer)" when the pointer still
// rested on the window, whose rows may then show hovered, and in " (a text caret shows)" when
// one of its text fields has the focus.
SceneTask captureWindow(std::string name, QWidget* window, CaptureTarget& target, double wait);

} // namespace tovrin
