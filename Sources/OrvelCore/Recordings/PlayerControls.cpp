#include "OrvelCore/Recordings/PlayerControls.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/ClockText.hpp"

namespace tovrin::PlayerControls {
namespace {

constexpr double edge = 8;
constexpr double gap = 8;
constexpr double closeGap = 2;

double fraction(double x, const Span& span) {
    if (span.width <= 0) return 0;
    return std::clamp((x - span.left) / span.width, 0.0, 1.0);
}

} // namespace

Bar layout(double width, double timeWidth) {
    Bar bar;
    bar.playPause = {edge, buttonSide};
    bar.time = {bar.playPause.right() + 4, timeWidth};
    bar.fullScreen = {width - edge - buttonSide, buttonSide};
    const double trackLeft = bar.time.right() + gap;
    const double withVolume = bar.fullScreen.left - 4 - volumeWidth - closeGap - buttonSide - gap;
    if (withVolume - trackLeft >= shortestTrack) {
        bar.volume = {bar.fullScreen.left - 4 - volumeWidth, volumeWidth};
        bar.mute = {bar.volume.left - closeGap - buttonSide, buttonSide};
    } else {
        bar.volume = {bar.fullScreen.left - 4, 0};
        bar.mute = {bar.fullScreen.left - 4 - buttonSide, buttonSide};
    }
    bar.track = {trackLeft, std::max(0.0, bar.mute.left - gap - trackLeft)};
    return bar;
}

Part partAt(const Bar& bar, double x) {
    if (bar.playPause.contains(x)) return Part::playPause;
    // The scrubber takes the presses a little either side of its line too.
    if (Span{bar.track.left - gap / 2, bar.track.width + gap}.contains(x)) return Part::track;
    if (bar.mute.contains(x)) return Part::mute;
    if (Span{bar.volume.left - closeGap / 2, bar.volume.width + 4}.contains(x) && bar.volume.width > 0)
        return Part::volume;
    if (bar.fullScreen.contains(x)) return Part::fullScreen;
    return Part::none;
}

double timeAt(double x, const Span& track, double duration) {
    if (duration <= 0) return 0;
    return fraction(x, track) * duration;
}

double progress(double time, double duration) {
    if (duration <= 0) return 0;
    return std::clamp(time / duration, 0.0, 1.0);
}

double levelAt(double x, const Span& slider) { return fraction(x, slider); }

std::string timeText(double time, double duration) {
    if (duration <= 0) return clockText(time);
    return clockText(time) + " / " + clockText(duration);
}

double steppedLevel(double level, int steps) {
    // A level between steps (a drag left it there) counts as the step behind the way it goes.
    const double at = std::clamp(level, 0.0, 1.0) / volumeStep;
    const double from = steps > 0 ? std::floor(at + 1e-9) : std::ceil(at - 1e-9);
    return std::clamp((from + steps) * volumeStep, 0.0, 1.0);
}

std::string levelText(double level) {
    return std::to_string(static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 100))) + "%";
}

} // namespace tovrin::PlayerControls
