#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The on-device Whisper speech engine as transcription uses it: load one model file, then
// transcribe 16 kHz mono samples with explicit decoding options, or walk the stages one by one
// (tokenizer, pad or trim, log-mel, encoder, one decoder step) to score language tokens.
//
// Threading: `SpeechEngine::load` may be called from any thread and blocks until the model is
// ready. A `SpeechModel` holds its working state and belongs to one thread at a time (the
// transcriber's decode gate guarantees it); it is freed when its last reference goes.

struct SpeechSegment {
    double start = 0; // seconds from the start of the given samples
    double end = 0;
    std::string text;

    bool operator==(const SpeechSegment&) const = default;
};

// Seconds spent and work done by one result of a decode.
struct SpeechTimings {
    double audioProcessing = 0;
    double logMel = 0;
    double encoding = 0;
    double windowing = 0;
    double fullPipeline = 0;
    double fallback = 0; // time spent on attempts that were decoded again
    std::int64_t fallbackCount = 0;
    std::int64_t encoderRuns = 0;
    std::int64_t decodingLoops = 0;
};

struct SpeechResult {
    std::string text;
    std::vector<SpeechSegment> segments;
    std::string language; // the code decoded in
    SpeechTimings timings;
};

enum class SpeechTask { transcribe, translate };
enum class SpeechChunking { none, voiceActivity };

// Every option a decode passes, with its Whisper meaning. The transcriber sets each one.
struct SpeechDecodingOptions {
    SpeechTask task = SpeechTask::transcribe;
    std::optional<std::string> language; // absent: the engine's default
    float temperature = 0;
    float temperatureIncrement = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224;
    int topK = 5;
    bool prefillPrompt = true;
    bool detectLanguage = false;
    bool skipSpecialTokens = false;
    bool timestamps = true;
    bool wordTimestamps = false;
    std::optional<double> maxInitialTimestamp;
    std::optional<double> maxWindowSeek;
    std::vector<double> clipTimestamps;
    double windowClipTime = 1.0;
    std::vector<std::int32_t> promptTokens;
    std::vector<std::int32_t> prefixTokens;
    std::vector<std::int32_t> suppressTokens;
    bool suppressBlank = false;
    std::optional<double> compressionRatioThreshold = 2.4;
    std::optional<double> logProbabilityThreshold = -1.0;
    std::optional<double> firstTokenLogProbabilityThreshold = -1.5;
    std::optional<double> noSpeechThreshold = 0.6;
    std::optional<int> concurrentWorkers; // absent: the engine's default
    SpeechChunking chunking = SpeechChunking::none;
    bool verbose = false;
    // Called with each batch of new segments while the decode goes on, from the engine's
    // threads; times are from the start of the samples.
    std::function<void(std::span<const SpeechSegment>)> onSegments;
};

// Rows of values: a log-mel spectrogram (bins × frames) or the encoder's output (frames × width).
struct SpeechFeatures {
    int rows = 0;
    int columns = 0;
    std::vector<float> values;
};

class SpeechTokenizer {
public:
    virtual ~SpeechTokenizer() = default;
    // Ordinary text to token ids.
    virtual std::vector<std::int32_t> encode(std::string_view text) const = 0;
    // The id of a token by its text, special tokens included ("<|en|>"); none when there is none.
    virtual std::optional<std::int32_t> tokenID(std::string_view text) const = 0;
    virtual std::int32_t startOfTranscript() const = 0;
    // The first special token; every id at or above it is special.
    virtual std::int32_t firstSpecialToken() const = 0;
};

// Audio handed out in order a buffer at a time, as often as asked, so that a long recording can
// be read from its file in passes instead of being held whole. Each `read` hands every sample
// from the first on to `onBuffer`, which returns false to end that pass early; it throws the
// errors of whatever it reads from.
class SpeechAudio {
public:
    using Buffer = std::function<bool(std::span<const float> samples)>;
    virtual ~SpeechAudio() = default;
    virtual void read(const Buffer& onBuffer) = 0;

    // One whole pass gathered.
    std::vector<float> whole() {
        std::vector<float> samples;
        read([&samples](std::span<const float> buffer) {
            samples.insert(samples.end(), buffer.begin(), buffer.end());
            return true;
        });
        return samples;
    }
};

// Samples already in memory, handed out in one buffer at each pass.
class HeldSpeechAudio final : public SpeechAudio {
public:
    explicit HeldSpeechAudio(std::vector<float> samples)
        : m_samples(std::move(samples)) {}
    void read(const Buffer& onBuffer) override {
        if (!m_samples.empty()) onBuffer(m_samples);
    }

private:
    std::vector<float> m_samples;
};

class SpeechModel {
public:
    virtual ~SpeechModel() = default;

    // The tokenizer; null when the model has none.
    virtual const SpeechTokenizer* tokenizer() const = 0;
    // Samples in one window of the feature extractor; none when it does not say.
    virtual std::optional<std::size_t> windowLength() const = 0;

    // The stages, one at a time; each gives nothing when it cannot produce its output.
    virtual std::optional<std::vector<float>> padOrTrim(std::span<const float> samples, std::size_t length) = 0;
    virtual std::optional<SpeechFeatures> logMel(std::span<const float> window) = 0;
    virtual std::optional<SpeechFeatures> encode(const SpeechFeatures& logMel) = 0;
    // The logits of the step after `tokens`, given the encoded audio, from an empty cache.
    virtual std::optional<std::vector<float>> decodeStep(const SpeechFeatures& audio,
                                                         std::span<const std::int32_t> tokens) = 0;

    // A whole decode: one result, or one per chunk with voice-activity chunking. Throws the
    // engine's errors.
    virtual std::vector<SpeechResult> transcribe(std::span<const float> samples,
                                                 const SpeechDecodingOptions& options) = 0;
    // The same decode of audio read in passes. An engine that chunks by voice activity keeps
    // only the chunk it decodes; this one gathers the audio whole first.
    virtual std::vector<SpeechResult> transcribeInPasses(SpeechAudio& audio, const SpeechDecodingOptions& options) {
        return transcribe(audio.whole(), options);
    }
};

class SpeechEngine {
public:
    struct LoadOptions {
        int threads = 0;     // 0: sized to the machine
        bool prewarm = true; // run the model once before returning, so the first decode is quick
    };

    virtual ~SpeechEngine() = default;

    // Loads a model file; throws the engine's error for a file it cannot use.
    virtual std::shared_ptr<SpeechModel> load(const std::filesystem::path& modelFile, const LoadOptions& options) = 0;
};

} // namespace tovrin
