#include "OrvelCore/Theme/AudioPlayerCardModel.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin::AudioPlayerCardModel {

void togglePlayback(PlayerController& player) {
    if (!player.playing()) {
        player.play(std::nullopt);
        return;
    }
    if (player.hasPlayer()) player.pausePlayer();
    player.setPlaying(false);
}

void scrub(PlayerController& player, double seconds) {
    player.setTime(seconds);
    if (player.hasPlayer()) {
        player.seekPlayer(seconds);
        return;
    }
    player.setPosterTime(seconds);
    player.preparePoster();
}

void seek(PlayerController& player, double seconds) { player.play(seconds); }

std::string playButtonHelp(bool playing) { return localizedFromStringTable(playing ? "Pause" : "Play"); }

int barCount(double width) {
    const double bars = std::floor((width + 2) * 0.25);
    if (!(bars >= 1)) return 1;
    return static_cast<int>(std::min(bars, 1e6));
}

std::vector<float> barLevels(const std::optional<std::vector<float>>& levels, int count, double duration) {
    if (!levels) return std::vector<float>(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    return AudioPeaks::levels(*levels, count, 0, std::max(duration, 0.1), 10);
}

double playheadX(double width, double time, double duration) { return duration > 0 ? width * time / duration : 0; }

bool barPlayed(int bar, double playhead) { return !(4.0 * bar + 1 > playhead); }

double timeAt(double x, double width, double duration) {
    double fraction = x / std::max(width, 1.0);
    if (std::isnan(fraction)) fraction = 0;
    return std::clamp(fraction, 0.0, 1.0) * duration;
}

double incremented(double time, double duration) { return std::min(time + adjustmentStep, duration); }

double decremented(double time) { return std::max(time - adjustmentStep, 0.0); }

double settable(double requested, double duration) {
    if (std::isnan(requested)) return 0;
    return std::clamp(requested, 0.0, std::max(duration, 0.0));
}

} // namespace tovrin::AudioPlayerCardModel
