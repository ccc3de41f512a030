#pragma once

#include <cstddef>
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

// The same levels gathered buffer by buffer, so a long recording need not be held: what
// `levels` gives for all the buffers joined, however they are cut.
class LevelMeter {
public:
    explicit LevelMeter(int sampleRate);
    void add(std::span<const float> samples);
    // The levels so far, the unfinished last window included; the meter is left empty.
    std::vector<float> take();

private:
    std::size_t m_length;
    std::vector<float> m_levels;
    double m_sum = 0;
    std::size_t m_count = 0; // samples in the unfinished window
};

// The louder side over the windows from `start` to `end` seconds (at least one window):
// windows where both sides are at -50 dB or below are silence and count for nobody; the
// system audio wins a window when it is above -50 dB and the microphone is not louder. None
// when no window counted; equal counts go to the microphone.
std::optional<Side> vote(std::span<const float> microphone, std::span<const float> systemAudio, double start,
                         double end);

} // namespace ChannelVote
} // namespace tovrin
