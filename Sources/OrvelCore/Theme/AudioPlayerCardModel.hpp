#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OrvelCore/Theme/PlayerController.hpp"

namespace tovrin {

// What the audio player card does with its player, and the geometry of its waveform.
namespace AudioPlayerCardModel {

// The play button: resume when paused, pause the platform player when playing.
void togglePlayback(PlayerController& player);
// Moves to `seconds` without starting: the platform player seeks when there is one, else
// the poster time moves so the first play starts there.
void scrub(PlayerController& player, double seconds);
// The end of a drag or a click: play from there.
void seek(PlayerController& player, double seconds);

// The accessibility label of the play button ("Play, 1:15") and its help ("Play").
std::string playButtonHelp(bool playing);

// The waveform: one 2-point bar and a 2-point gap per 4 points, at least one bar.
int barCount(double width);
// The bar heights as fractions; flat (all 0) without levels.
std::vector<float> barLevels(const std::optional<std::vector<float>>& levels, int count, double duration);
// Where the playback has reached, in points; 0 without a duration.
double playheadX(double width, double time, double duration);
// A bar counts as played once the playhead passes its middle.
bool barPlayed(int bar, double playhead);
// The time under a point of the waveform, clamped to the audio.
double timeAt(double x, double width, double duration);
// Accessibility adjustments: five seconds either way, within the audio.
double incremented(double time, double duration);
double decremented(double time);
// A position an assistive technology sets directly: within the audio; not a number is 0.
double settable(double requested, double duration);
// The steps of the two adjustments, in seconds.
inline constexpr double adjustmentStep = 5;

} // namespace AudioPlayerCardModel
} // namespace tovrin
