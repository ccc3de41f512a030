#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Platform/DiarizationEngine.hpp"
#include "OrvelCore/Transcription/VoiceTurn.hpp"

namespace tovrin {

// The program's one way to the speaker-diarization engine: where the engine keeps its files
// (the application-support folder), how it is set up, which part of its result counts, and
// that each run's engine is released afterwards. Nothing else talks to the engine.
//
// `diarize` blocks and may be called from several threads at once; every call builds its own
// engine. The release runs on the diarizer's own queue without being waited for; the
// diarizer's destruction waits for releases still pending.
class Diarizer {
public:
    // Channels of this many samples or fewer (two seconds) are never diarized.
    static constexpr std::size_t shortestSamples = 32000;

    explicit Diarizer(DiarizationEngineFactory& factory, Paths::Environment environment = Paths::processEnvironment);

    // The turns of the distinct voices in one channel of 16 kHz mono samples, one per segment
    // of the engine that names a voice, in the engine's order. Throws when the folder cannot
    // be made, the engine cannot be built or the diarization fails.
    std::vector<VoiceTurn> diarize(std::span<const float> samples);
    // The same for a channel handed over buffer by buffer; its first two seconds are read
    // once more beforehand to leave a short channel alone.
    std::vector<VoiceTurn> diarize(const SampleFeed& feed);

    // Asks one engine instance to give back what it holds; never fails.
    static void unloadDiarizer(DiarizationEngine& engine) noexcept;

private:
    std::vector<VoiceTurn> run(const std::function<DiarizationResult(DiarizationEngine&)>& diarize);

    DiarizationEngineFactory& m_factory;
    Paths::Environment m_environment;
    SerialQueue m_unloads{"tovrin.diarizer-unload"};
};

} // namespace tovrin
