#include "OrvelCore/Processing/Diarizer.hpp"

namespace tovrin {

Diarizer::Diarizer(DiarizationEngineFactory& factory, Paths::Environment environment)
    : m_factory(factory)
    , m_environment(std::move(environment)) {}

std::vector<VoiceTurn> Diarizer::diarize(std::span<const float> samples) {
    if (samples.size() <= shortestSamples) return {};
    const auto folder = Paths::prepareDirectory(
        Paths::Layout::folder(Paths::Layout::current(m_environment), Paths::Layout::Folder::appSupport));

    DiarizationConfiguration configuration;
    configuration.baseFolder = folder;
    const std::shared_ptr<DiarizationEngine> engine = m_factory.make(configuration);

    std::exception_ptr failure;
    DiarizationResult result;
    try {
        result = engine->diarize(samples);
    } catch (...) {
        failure = std::current_exception();
    }
    m_unloads.post([engine] { unloadDiarizer(*engine); });
    if (failure) std::rethrow_exception(failure);

    std::vector<VoiceTurn> turns;
    for (const DiarizationSegment& segment : result.segments) {
        if (!segment.speaker) continue;
        turns.push_back({static_cast<double>(segment.start), static_cast<double>(segment.end), *segment.speaker});
    }
    return turns;
}

void Diarizer::unloadDiarizer(DiarizationEngine& engine) noexcept {
    try {
        engine.unload();
    } catch (...) {
        // The release is not observed.
    }
}

} // namespace tovrin
