#include "OrvelCore/Capture/AudioHealth.hpp"

namespace tovrin {

namespace {
constexpr double bufferGrace = 2.0;   // seconds without a buffer before there is no signal
constexpr double silenceLimit = 20.0; // seconds without a voice before the microphone is silent
} // namespace

AudioHealth assessAudioHealth(std::optional<double> sinceBuffer, std::optional<double> sinceVoice, double elapsed) {
    if (!sinceBuffer) return elapsed < bufferGrace ? AudioHealth::waiting : AudioHealth::noSignal;
    if (*sinceBuffer > bufferGrace) return AudioHealth::noSignal;
    if (sinceVoice.value_or(elapsed) > silenceLimit) return AudioHealth::silent;
    return AudioHealth::ok;
}

} // namespace tovrin
