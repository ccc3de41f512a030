#pragma once

#include <optional>
#include <span>

namespace tovrin {

// Which of a call recording's two sources was louder over a stretch of time: the microphone
// carries the recorder, the system audio the other participants. Pure functions.
namespace ChannelVote {

enum class Side { me, others };

// The louder side over the 0.1 s bins from `start` to `end` seconds (at least one bin): a bin
// counts when the louder of its levels is above -50 dB (a missing microphone level is -120; a
// missing system level leaves the microphone alone); the system audio wins a bin when it is at
// least as loud. None when no bin counted; equal counts go to the microphone.
std::optional<Side> vote(std::span<const float> microphone, std::span<const float> systemAudio, double start,
                         double end);

} // namespace ChannelVote
} // namespace tovrin
