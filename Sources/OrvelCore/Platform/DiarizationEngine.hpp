#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrin {

// What a speaker-diarization run found: stretches of one voice each, in the engine's order.
struct DiarizationSegment {
    float start = 0; // seconds from the start of the samples
    float end = 0;
    std::optional<int> speaker; // the engine's number of the voice; none when it could not tell

    bool operator==(const DiarizationSegment&) const = default;
};

struct DiarizationResult {
    std::vector<DiarizationSegment> segments;
};

// How the program sets an engine up. Everything else is the engine's own choice.
struct DiarizationConfiguration {
    std::filesystem::path baseFolder; // where the engine keeps files it needs between runs
    bool loadOnBuild = false;         // prepare everything when the engine is made
    bool verbose = false;
    bool fullRedundancy = true;
    int segmentationWorkers = 4; // how many parts of the audio are analysed at once
};

// One channel of samples handed over buffer by buffer, so a long recording need not be held
// whole: a feed calls the sink with every buffer in order, from the start at each call, and
// throws when the samples cannot be read.
using SampleSink = std::function<void(std::span<const float> buffer)>;
using SampleFeed = std::function<void(const SampleSink& sink)>;

class DiarizationError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A speaker-diarization engine: splits one channel of 16 kHz mono float samples into turns of
// distinct voices. An instance serves one run at a time, from one thread; `diarize` blocks
// until the run ends and throws DiarizationError (or the system's error) when it fails.
// The fed form gives the turns of the samples the feed hands over; an engine that cannot
// take them a buffer at a time gathers them first.
// `unload` gives back what the instance holds and never fails; it may run on any thread.
class DiarizationEngine {
public:
    virtual ~DiarizationEngine() = default;
    virtual DiarizationResult diarize(std::span<const float> samples) = 0;
    virtual DiarizationResult diarize(const SampleFeed& feed) {
        std::vector<float> samples;
        feed(
            [&samples](std::span<const float> buffer) { samples.insert(samples.end(), buffer.begin(), buffer.end()); });
        return diarize(std::span<const float>(samples));
    }
    virtual void unload() = 0;
};

// Builds engine instances; callable from any thread. Throws DiarizationError when no engine
// can be made.
class DiarizationEngineFactory {
public:
    virtual ~DiarizationEngineFactory() = default;
    virtual std::shared_ptr<DiarizationEngine> make(const DiarizationConfiguration& configuration) = 0;
};

} // namespace tovrin
