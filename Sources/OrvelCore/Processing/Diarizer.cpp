#include "OrvelCore/Processing/Diarizer.hpp"

#include <functional>

namespace tovrin {

Diarizer::Diarizer(DiarizationEngineFactory& factory, Paths::Environment environment)
    : m_factory(factory)
    , m_environment(std::move(environment)) {}

namespace {

// The look at a channel's start leaves the feed by throwing this.
struct LongEnough {};

} // namespace

std::vector<VoiceTurn> Diarizer::diarize(std::span<const float> samples) {
    if (samples.size() <= shortestSamples) return {};
    return run([samples](DiarizationEngine& engine) { return engine.diarize(samples); });
}

std::vector<VoiceTurn> Diarizer::diarize(const SampleFeed& feed) {
    // A look at the channel's start tells a short one apart before any engine is built.
    std::size_t seen = 0;
    try {
        feed([&seen](std::span<const float> buffer) {
            seen += buffer.size();
            if (seen > shortestSamples) throw LongEnough{};
        });
    } catch (const LongEnough&) {
    }
    if (seen <= shortestSamples) return {};
    return run([&feed](DiarizationEngine& engine) { return engine.diarize(feed); });
}

std::vector<VoiceTurn> Diarizer::run(const std::function<DiarizationResult(DiarizationEngine&)>& diarize) {
    const auto folder = Paths::prepareDirectory(
        Paths::Layout::folder(Paths::Layout::current(m_environment), Paths::Layout::Folder::appSupport));

    DiarizationConfiguration configuration;
    configuration.baseFolder = folder;
    const std::shared_ptr<DiarizationEngine> engine = m_factory.make(configuration);

    std::exception_ptr failure;
    DiarizationResult result;
    try {
        result = diarize(*engine);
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
