// Speed of the speaker pass's heavy steps on synthetic speech: the diarization engine's
// real-time factor and the loudness levels of an hour of sound. Prints one "name value unit"
// line per figure.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "OrvelCore/Transcription/ChannelVote.hpp"
#include "Platform/Linux/ClusteringDiarizationEngine.hpp"

namespace {

constexpr int rate = 16000;

// Voiced sound with a pitch and two formants, in syllables of about a quarter second.
void voice(std::vector<float>& out, double seconds, double pitch, double formant1, double formant2, unsigned& seed) {
    const auto count = static_cast<std::size_t>(seconds * rate);
    for (std::size_t index = 0; index < count; ++index) {
        const double t = double(index) / rate;
        const double syllable = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
        double sample = 0;
        for (int harmonic = 1; pitch * harmonic < 7000; ++harmonic) {
            const double frequency = pitch * harmonic;
            const double gain = std::exp(-std::pow((frequency - formant1) / 300, 2)) +
                                std::exp(-std::pow((frequency - formant2) / 500, 2));
            sample += gain * std::sin(2 * std::numbers::pi * frequency * t) / harmonic;
        }
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.002;
        out.push_back(static_cast<float>(0.1 * syllable * sample + noise));
    }
}

} // namespace

int main() {
    unsigned seed = 7;
    std::vector<float> samples;
    double length = 0;
    for (int turn = 0; length < 600; ++turn) {
        const double seconds = 5 + (turn * 7) % 11;
        if (turn % 2 == 0) {
            voice(samples, seconds, 110, 600, 1200, seed);
        } else {
            voice(samples, seconds, 220, 900, 2300, seed);
        }
        samples.insert(samples.end(), rate / 2, 0.0f);
        length += seconds + 0.5;
    }

    tovrin::ClusteringDiarizationEngine engine;
    const auto started = std::chrono::steady_clock::now();
    const auto result = engine.diarize(samples);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("diarization_audio_seconds %.0f s\n", double(samples.size()) / rate);
    std::printf("diarization_seconds %.3f s\n", elapsed);
    std::printf("diarization_real_time_factor %.4f x\n", elapsed / (double(samples.size()) / rate));
    std::printf("diarization_segments %zu count\n", result.segments.size());

    const std::vector<float> hour(std::size_t(3600) * rate, 0.01f);
    const auto levelsStarted = std::chrono::steady_clock::now();
    const auto levels = tovrin::ChannelVote::levels(hour, rate);
    const double levelsElapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - levelsStarted).count();
    std::printf("levels_hour_seconds %.3f s\n", levelsElapsed);
    std::printf("levels_windows %zu count\n", levels.size());
    return 0;
}
