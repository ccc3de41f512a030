#pragma once

#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "OrvelCore/Platform/DiarizationEngine.hpp"

namespace tovrin {

// Our own speaker diarization, with nothing to download: speech is found by frame energy,
// each 1.5 s window of speech is described by the mean of its mel-frequency cepstral
// coefficients (standardised over the recording), the windows are grouped by average-linkage
// clustering under a distance threshold, and every speech frame takes the voice of the
// windows that cover it. The same samples always give the same turns. Voices are numbered
// from 1 in the order they first speak.
class ClusteringDiarizationEngine final : public DiarizationEngine {
public:
    struct Options {
        double threshold = 2.8;            // largest average distance of windows of one voice
        double shortestTurnSeconds = 0.5;  // shorter runs join their neighbours
        double smallestVoiceSeconds = 2.0; // a voice with less speech joins the nearest voice
    };

    // What the engine keeps of the samples: per 10 ms frame of 25 ms, its loudness in dB and
    // `coefficients` cepstral coefficients, frame after frame (kept in blocks, which grow
    // without copying what a long recording gave so far).
    struct Frames {
        static constexpr std::size_t coefficients = 19;
        std::vector<float> loudness;
        std::deque<float> features;
        std::size_t sampleCount = 0;
        bool operator==(const Frames&) const = default;
    };
    static Frames frames(const SampleFeed& feed);

    ClusteringDiarizationEngine();
    explicit ClusteringDiarizationEngine(Options options);

    // Fed a buffer at a time, the engine keeps a few numbers per 10 ms frame rather than the
    // samples, and gives the turns the whole samples give, however the buffers are cut.
    DiarizationResult diarize(std::span<const float> samples) override;
    DiarizationResult diarize(const SampleFeed& feed) override;
    void unload() override {}

private:
    Options m_options;
};

class ClusteringDiarizationEngineFactory final : public DiarizationEngineFactory {
public:
    std::shared_ptr<DiarizationEngine> make(const DiarizationConfiguration& configuration) override;
};

} // namespace tovrin
