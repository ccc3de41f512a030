#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tovrin {

// Which of a call recording's two sources was louder over a stretch of time: the microphone
// carries the recorder, the system audio the other participants. Pure functions.
namespace ChannelVote {

enum class Side { me, others };

// Loudness in decibels of full scale, one value per 0.1 s window from the first sample (the
// last window holds what is left); never below -120. Empty samples give no levels.
std::vector<float> levels(std::span<const float> samples, int sampleRate);

// The louder side over the windows from `start` to `end` seconds (at least one window):
// windows where both sides are at -50 dB or below are silence and count for nobody; the
// system audio wins a window when it is above -50 dB and the microphone is not louder. None
// when no window counted; equal counts go to the microphone.
std::optional<Side> vote(std::span<const float> microphone, std::span<const float> systemAudio, double start,
                         double end);

} // namespace ChannelVote
} // namespace tovrin
