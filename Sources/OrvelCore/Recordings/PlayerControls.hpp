#pragma once

#include <string>

namespace tovrin {

// The video player's inline controls once it plays: a bar along the bottom of the picture
// with play or pause, the position, a scrubber, mute, the volume and full screen, from the
// leading edge. The same bar shows in full screen. Positions are in points from the bar's
// leading edge.
namespace PlayerControls {

constexpr double barHeight = 36;
constexpr double buttonSide = 28;
// The scrubber keeps at least this width; a bar too narrow for it and the volume slider
// leaves the slider out (mute stays).
constexpr double shortestTrack = 48;
constexpr double volumeWidth = 48;

struct Span {
    double left = 0;
    double width = 0;
    double right() const { return left + width; }
    double centre() const { return left + width / 2; }
    bool contains(double x) const { return width > 0 && x >= left && x < right(); }
};

struct Bar {
    Span playPause;
    Span time;
    Span track;
    Span mute;
    Span volume; // empty when the bar has no room for it
    Span fullScreen;
};

enum class Part { none, playPause, track, mute, volume, fullScreen };

// The bar of `width` points whose time text is `timeWidth` points wide.
Bar layout(double width, double timeWidth);
// What a press at `x` reaches.
Part partAt(const Bar& bar, double x);

// The time under `x` on the scrubber, within the media; 0 without a length.
double timeAt(double x, const Span& track, double duration);
// How far along the scrubber `time` stands, 0 to 1; 0 without a length.
double progress(double time, double duration);
// The level under `x` on the volume slider, 0 to 1.
double levelAt(double x, const Span& slider);
// The position and the length, "0:04 / 0:10"; the position alone without a length.
std::string timeText(double time, double duration);

// The keyboard's steps: Left and Right seek this many seconds, Up and Down change the volume
// by this much.
constexpr double seekStep = 5;
constexpr double volumeStep = 0.1;
// The volume `steps` steps up (or down, when negative) from `level`, within 0 and 1, landing
// on whole steps so that repeated presses reach the same levels.
double steppedLevel(double level, int steps);
// The volume as a screen reader reads it: "40%".
std::string levelText(double level);

} // namespace PlayerControls
} // namespace tovrin
