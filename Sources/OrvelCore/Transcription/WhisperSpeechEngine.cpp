#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"

#include "Whisper/Whisper.hpp"

namespace tovrin {
namespace {

class Tokenizer final : public SpeechTokenizer {
public:
    explicit Tokenizer(const whisper::Tokenizer& tokenizer)
        : m_tokenizer(tokenizer) {}

    std::vector<std::int32_t> encode(std::string_view text) const override { return m_tokenizer.encode(text); }
    std::optional<std::int32_t> tokenID(std::string_view text) const override { return m_tokenizer.tokenId(text); }
    std::int32_t startOfTranscript() const override { return m_tokenizer.special().startOfTranscript; }
    std::int32_t firstSpecialToken() const override { return m_tokenizer.special().endOfText; }

private:
    const whisper::Tokenizer& m_tokenizer;
};

whisper::TranscribeOptions engineOptions(const SpeechDecodingOptions& options) {
    whisper::TranscribeOptions engine;
    engine.task = options.task == SpeechTask::translate ? whisper::Task::translate : whisper::Task::transcribe;
    engine.language = options.language;
    engine.detectLanguage = options.detectLanguage;
    engine.temperature = options.temperature;
    engine.temperatureIncrement = options.temperatureIncrement;
    engine.temperatureFallbackCount = options.temperatureFallbackCount;
    engine.sampleLength = options.sampleLength;
    engine.topK = options.topK;
    engine.prefillPrompt = options.prefillPrompt;
    engine.skipSpecialTokens = options.skipSpecialTokens;
    engine.timestamps = options.timestamps;
    engine.maxInitialTimestamp = options.maxInitialTimestamp;
    engine.clipTimestamps = options.clipTimestamps;
    engine.windowClipTime = options.windowClipTime;
    engine.promptTokens = options.promptTokens;
    engine.prefixTokens = options.prefixTokens;
    engine.suppressTokens = options.suppressTokens;
    engine.suppressBlank = options.suppressBlank;
    engine.compressionRatioThreshold = options.compressionRatioThreshold;
    engine.logProbabilityThreshold = options.logProbabilityThreshold;
    engine.firstTokenLogProbabilityThreshold = options.firstTokenLogProbabilityThreshold;
    engine.noSpeechThreshold = options.noSpeechThreshold;
    engine.chunking =
        options.chunking == SpeechChunking::voiceActivity ? whisper::Chunking::voiceActivity : whisper::Chunking::none;
    // Word timestamps, a window-seek limit, worker counts and verbose output have no meaning in
    // this engine: the transcriber always asks for none of them.
    if (options.onSegments) {
        engine.onSegments = [callback = options.onSegments](std::span<const whisper::Segment> segments) {
            std::vector<SpeechSegment> batch;
            batch.reserve(segments.size());
            for (const auto& segment : segments)
                batch.push_back({segment.start, segment.end, segment.text});
            callback(batch);
        };
    }
    return engine;
}

class Model final : public SpeechModel {
public:
    Model(std::shared_ptr<const whisper::Model> model, int threads)
        : m_decoder(std::move(model), whisper::DecoderOptions{.threads = threads})
        , m_tokenizer(m_decoder.tokenizer()) {}

    void prewarm() {
        // One encoder pass over a silent window sizes every buffer before the first dictation.
        const auto window = whisper::padOrTrim({}, whisper::windowSamples);
        m_decoder.encode(m_decoder.logMel(window));
    }

    const SpeechTokenizer* tokenizer() const override { return &m_tokenizer; }
    std::optional<std::size_t> windowLength() const override { return whisper::windowSamples; }

    std::optional<std::vector<float>> padOrTrim(std::span<const float> samples, std::size_t length) override {
        return whisper::padOrTrim(samples, length);
    }

    std::optional<SpeechFeatures> logMel(std::span<const float> window) override {
        whisper::LogMel mel = m_decoder.logMel(window);
        if (mel.values.empty()) return std::nullopt;
        return SpeechFeatures{.rows = mel.bins, .columns = mel.frames, .values = std::move(mel.values)};
    }

    std::optional<SpeechFeatures> encode(const SpeechFeatures& logMel) override {
        const whisper::LogMel mel{.bins = logMel.rows, .frames = logMel.columns, .values = logMel.values};
        whisper::AudioFeatures features = m_decoder.encode(mel);
        if (features.values.empty()) return std::nullopt;
        return SpeechFeatures{.rows = features.frames, .columns = features.width, .values = std::move(features.values)};
    }

    std::optional<std::vector<float>> decodeStep(const SpeechFeatures& audio,
                                                 std::span<const std::int32_t> tokens) override {
        const whisper::AudioFeatures features{.frames = audio.rows, .width = audio.columns, .values = audio.values};
        m_decoder.setAudio(features);
        const std::span<const float> logits = m_decoder.decode(tokens);
        if (logits.empty()) return std::nullopt;
        return std::vector<float>(logits.begin(), logits.end());
    }

    std::vector<SpeechResult> transcribe(std::span<const float> samples,
                                         const SpeechDecodingOptions& options) override {
        return converted(m_decoder.transcribe(samples, engineOptions(options)));
    }

    std::vector<SpeechResult> transcribeInPasses(SpeechAudio& audio, const SpeechDecodingOptions& options) override {
        const whisper::AudioPass pass = [&audio](const std::function<bool(std::span<const float>)>& onBuffer) {
            audio.read(onBuffer);
        };
        return converted(m_decoder.transcribe(pass, engineOptions(options)));
    }

    static std::vector<SpeechResult> converted(const std::vector<whisper::TranscriptionResult>& engineResults) {
        std::vector<SpeechResult> results;
        for (const whisper::TranscriptionResult& result : engineResults) {
            SpeechResult converted;
            converted.text = result.text;
            converted.language = result.language;
            for (const auto& segment : result.segments)
                converted.segments.push_back({segment.start, segment.end, segment.text});
            const whisper::Timings& timings = result.timings;
            converted.timings = {.audioProcessing = timings.audioProcessing,
                                 .logMel = timings.logMel,
                                 .encoding = timings.encoding,
                                 .windowing = timings.windowing,
                                 .fullPipeline = timings.fullPipeline,
                                 .fallback = timings.fallback,
                                 .fallbackCount = timings.fallbackCount,
                                 .encoderRuns = timings.encoderRuns,
                                 .decodingLoops = timings.decodingLoops};
            results.push_back(std::move(converted));
        }
        return results;
    }

private:
    whisper::Decoder m_decoder;
    Tokenizer m_tokenizer;
};

} // namespace

std::shared_ptr<SpeechModel> WhisperSpeechEngine::load(const std::filesystem::path& modelFile,
                                                       const LoadOptions& options) {
    auto model = std::make_shared<Model>(whisper::Model::load(modelFile), options.threads);
    if (options.prewarm) model->prewarm();
    return model;
}

} // namespace tovrin
