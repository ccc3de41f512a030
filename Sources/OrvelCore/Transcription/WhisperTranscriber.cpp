#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Transcription/CleanTranscriptText.hpp"
#include "OrvelCore/Transcription/LanguageDetector.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin {
namespace {

constexpr std::size_t engineWindow = 480000; // one 30-second window at 16 kHz

using Moment = std::chrono::steady_clock::time_point;

Moment now() {
    return std::chrono::steady_clock::now();
}

double secondsSince(Moment start) {
    return std::chrono::duration<double>(now() - start).count();
}

std::string formatProbability(const SpokenLanguage::Probability& entry) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(entry.probability));
    return entry.code + " " + number;
}

std::vector<RecordingTranscript::Segment> segmentsOf(std::span<const SpeechSegment> batch, double offset) {
    std::vector<RecordingTranscript::Segment> segments;
    for (const SpeechSegment& segment : batch) {
        std::string text = cleanTranscriptText(segment.text);
        if (text.empty()) continue;
        segments.push_back({offset + segment.start, offset + segment.end, std::move(text), std::nullopt});
    }
    return segments;
}

// The first `count` samples of a pass (fewer when the audio is shorter).
std::vector<float> opening(SpeechAudio& audio, std::size_t count) {
    std::vector<float> first;
    audio.read([&first, count](std::span<const float> buffer) {
        const std::size_t taken = std::min(buffer.size(), count - first.size());
        first.insert(first.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
        return first.size() < count;
    });
    return first;
}

} // namespace

std::shared_ptr<WhisperTranscriber> WhisperTranscriber::make(Services services, TranscriptionModel model,
                                                             WhisperTuning tuning) {
    return std::make_shared<WhisperTranscriber>(Private{}, std::move(services), std::move(model), tuning);
}

WhisperTranscriber::WhisperTranscriber(Private, Services services, TranscriptionModel model, WhisperTuning tuning)
    : m_services(std::move(services))
    , m_modelID(model.id)
    , m_model(std::move(model))
    , m_tuning(tuning) {}

WhisperTranscriber::~WhisperTranscriber() = default;

void WhisperTranscriber::releaseOnMain(std::shared_ptr<WhisperTranscriber> self) {
    // The last reference must not go on the transcriber's own queue, which would join itself.
    MainQueue& mainQueue = self->m_services.mainQueue;
    mainQueue.post([self = std::move(self)] {});
}

bool WhisperTranscriber::isLoaded() const {
    std::lock_guard lock(m_mutex);
    return m_pipeline != nullptr;
}

void WhisperTranscriber::whenLoaded(std::function<void()> observer) {
    std::lock_guard lock(m_mutex);
    m_whenLoaded = std::move(observer);
}

void WhisperTranscriber::warmUp(Progress progress, Completion<void> completion) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_pipeline && !m_retired) {
            if (completion) m_loadWaiters.push_back(std::move(completion));
            if (m_loadOwed) return;
            m_loadOwed = true;
            m_loadProgress = std::move(progress);
            lock.unlock();
            m_queue.post([self = shared_from_this()]() mutable {
                self->loadNow();
                releaseOnMain(std::move(self));
            });
            return;
        }
    }
    if (completion)
        m_services.mainQueue.post([completion = std::move(completion)] { completion(Result<void>::success()); });
}

void WhisperTranscriber::unload(Completion<void> completion) {
    std::shared_ptr<SpeechModel> pipeline;
    {
        std::lock_guard lock(m_mutex);
        m_retired = true;
        pipeline = std::move(m_pipeline);
    }
    pipeline.reset();
    if (completion)
        m_services.mainQueue.post([completion = std::move(completion)] { completion(Result<void>::success()); });
}

// Runs the load that was asked for, on the queue, and tells every caller that waits for it.
Result<void> WhisperTranscriber::loadNow() {
    Progress progress;
    {
        std::lock_guard lock(m_mutex);
        if (!m_loadOwed) return Result<void>::success();
        progress = m_loadProgress;
    }
    std::shared_ptr<SpeechModel> loaded;
    const Result<void> outcome = Result<void>::capture([&] { loadBody(progress, loaded); });

    std::vector<Completion<void>> waiters;
    bool ready = false;
    std::function<void()> observer;
    {
        std::lock_guard lock(m_mutex);
        m_loadOwed = false;
        m_loadProgress = nullptr;
        if (loaded && !m_retired) {
            m_pipeline = loaded;
            ready = true;
            observer = m_whenLoaded;
        }
        waiters.swap(m_loadWaiters);
    }
    // A load that ends after `unload` drops what it made here.
    loaded.reset();
    if (ready) Log::info("✓ " + m_modelID + " ready");
    for (auto& waiter : waiters)
        m_services.mainQueue.post([waiter = std::move(waiter), outcome] { waiter(outcome); });
    if (observer) m_services.mainQueue.post(std::move(observer));
    return outcome;
}

void WhisperTranscriber::loadBody(const Progress& progress, std::shared_ptr<SpeechModel>& loaded) {
    {
        std::lock_guard lock(m_mutex);
        if (m_pipeline || m_retired) return;
    }
    if (!m_model.engineID) throw TranscriberError(TranscriberError::Case::missingEngineID);
    Log::info("loading " + m_modelID + "...");
    const auto base = Paths::prepareDirectory(ModelStorage::downloadBase(m_services.environment));
    const auto file = ModelStorage::prepareModelFile(m_model, base, *m_services.hub, progress, m_services.stop);
    loaded = m_services.engine.load(file, SpeechEngine::LoadOptions{.threads = 0, .prewarm = true});
}

std::shared_ptr<SpeechModel> WhisperTranscriber::engineForDecode() {
    {
        std::lock_guard lock(m_mutex);
        if (m_pipeline) return m_pipeline;
        if (!m_retired && !m_loadOwed) {
            m_loadOwed = true;
            m_loadProgress = nullptr;
        }
    }
    loadNow().value();
    std::lock_guard lock(m_mutex);
    if (!m_pipeline) throw TranscriberError(TranscriberError::Case::notLoaded);
    return m_pipeline;
}

template <class T>
void WhisperTranscriber::exclusive(Completion<T> completion, std::function<T(SpeechModel&)> body) {
    m_queue.post([self = shared_from_this(), completion = std::move(completion), body = std::move(body)]() mutable {
        auto result = Result<T>::capture([&] {
            const std::shared_ptr<SpeechModel> engine = self->engineForDecode();
            return body(*engine);
        });
        body = nullptr;
        MainQueue& mainQueue = self->m_services.mainQueue;
        mainQueue.post([self = std::move(self), completion = std::move(completion), result = std::move(result)] {
            if (completion) completion(result);
        });
    });
}

std::optional<std::string> WhisperTranscriber::onlyLanguage() const {
    if (m_model.languages.size() == 1 && m_model.languages.front() != "multi") return m_model.languages.front();
    return std::nullopt;
}

WhisperTranscriber::LanguageChoice WhisperTranscriber::chooseLanguage(std::span<const float> audio,
                                                                      const TranscriptionContext& context,
                                                                      SpeechModel& engine) {
    const std::vector<std::string> spoken =
        context.spokenLanguages.empty()
            ? SpokenLanguage::preferredCodes(SpokenLanguage::preferredLanguages(m_services.environment))
            : context.spokenLanguages;
    const SpokenLanguage::Plan plan = SpokenLanguage::plan(context.language, spoken, m_model);

    LanguageChoice choice;
    if (const auto* fixed = std::get_if<SpokenLanguage::Fixed>(&plan)) {
        choice.language = fixed->code;
    } else if (const auto* detect = std::get_if<SpokenLanguage::Detect>(&plan)) {
        const std::optional<std::string> fallback =
            detect->candidates.empty() ? std::nullopt : std::optional(detect->candidates.front());
        std::vector<std::string> codes = detect->candidates;
        if (codes.empty()) {
            // Every supported code, in the order of the engine's table.
            const auto supported = m_model.supportedLanguages();
            for (const auto& entry : SpokenLanguage::languageTable()) {
                const std::string code(entry.code);
                if (supported.contains(code) && std::find(codes.begin(), codes.end(), code) == codes.end()) {
                    codes.push_back(code);
                }
            }
        }
        if (audio.empty()) {
            choice.language = fallback;
        } else {
            choice.detected = true;
            try {
                const auto ranking = LanguageDetector::detect(audio, codes, engine);
                choice.language = ranking.front().code;
                std::string line = "language: " + ranking.front().code + " (";
                for (std::size_t index = 0; index < std::min<std::size_t>(3, ranking.size()); ++index) {
                    if (index > 0) line += " · ";
                    line += formatProbability(ranking[index]);
                }
                Log::info(line + ")");
            } catch (...) {
                Log::warning("language detection failed: " + exceptionDescription(std::current_exception()) +
                             "; using " + fallback.value_or("the model's default"));
                choice.language = fallback;
            }
        }
    }
    choice.prompt = context.decodingPrompt(choice.language);
    return choice;
}

std::optional<std::vector<std::int32_t>> WhisperTranscriber::promptTokens(const std::optional<std::string>& prompt,
                                                                          const SpeechModel& engine) {
    const SpeechTokenizer* tokenizer = engine.tokenizer();
    if (!tokenizer || !prompt) return std::nullopt;
    const std::string text = trimmed(*prompt);
    if (text.empty()) return std::nullopt;
    std::vector<std::int32_t> tokens = tokenizer->encode(" " + text);
    const std::int32_t special = tokenizer->firstSpecialToken();
    std::erase_if(tokens, [special](std::int32_t token) { return token >= special; });
    if (tokens.empty()) return std::nullopt;
    return tokens;
}

SpeechDecodingOptions WhisperTranscriber::decodingOptions(const std::optional<std::string>& language,
                                                          const std::optional<std::string>& prompt,
                                                          const SpeechModel& engine, bool timestamps,
                                                          SpeechChunking chunking) const {
    SpeechDecodingOptions options;
    options.task = SpeechTask::transcribe;
    options.language = language;
    options.temperature = 0;
    options.temperatureIncrement = 0.2f;
    options.temperatureFallbackCount = 5;
    options.sampleLength = 224;
    options.topK = 5;
    options.prefillPrompt = true;
    options.detectLanguage = false;
    options.skipSpecialTokens = false;
    options.timestamps = timestamps;
    options.wordTimestamps = false;
    options.maxInitialTimestamp = std::nullopt;
    options.maxWindowSeek = std::nullopt;
    options.clipTimestamps.clear();
    options.windowClipTime = 1.0;
    options.promptTokens = promptTokens(prompt, engine).value_or(std::vector<std::int32_t>{});
    options.prefixTokens.clear();
    options.suppressTokens.clear();
    options.suppressBlank = false;
    options.compressionRatioThreshold = 2.4;
    options.logProbabilityThreshold = -1.0;
    options.firstTokenLogProbabilityThreshold = -1.5;
    options.noSpeechThreshold = 0.6;
    options.concurrentWorkers = std::nullopt;
    options.chunking = chunking;
    options.verbose = false;
    return options;
}

void WhisperTranscriber::transcribe(std::vector<float> samples, TranscriptionContext context,
                                    Completion<Transcript> completion) {
    exclusive<Transcript>(std::move(completion), [this, samples = std::move(samples),
                                                  context = std::move(context)](SpeechModel& engine) mutable {
        return decodeDictation(std::move(samples), context, engine);
    });
}

Transcript WhisperTranscriber::decodeDictation(std::vector<float> samples, const TranscriptionContext& context,
                                               SpeechModel& engine) {
    const Moment t0 = now();
    const std::vector<float> prepared = m_tuning.prepare(std::move(samples));
    const double preparation = secondsSince(t0);

    const Moment t2 = now();
    const LanguageChoice choice = chooseLanguage(prepared, context, engine);
    const double detection = choice.detected ? secondsSince(t2) : 0;

    const bool timestamps = !(m_tuning.withoutTimestamps && prepared.size() <= engineWindow);
    const auto options = decodingOptions(choice.language, choice.prompt, engine, timestamps, SpeechChunking::none);
    const std::vector<SpeechResult> results = engine.transcribe(prepared, options);

    std::string joined;
    TranscriberTimings timings;
    timings.audioSeconds = static_cast<double>(prepared.size()) / 16000.0;
    timings.preprocessing = preparation;
    timings.languageDetection = detection;
    for (const SpeechResult& result : results) {
        if (!joined.empty()) joined += " ";
        joined += result.text;
        const SpeechTimings& engineTimings = result.timings;
        timings.preprocessing += engineTimings.audioProcessing + engineTimings.logMel;
        timings.encoder += engineTimings.encoding;
        timings.decoder += std::max(0.0, engineTimings.fullPipeline - engineTimings.audioProcessing -
                                             engineTimings.logMel - engineTimings.encoding - engineTimings.windowing);
        timings.windows += engineTimings.encoderRuns;
        timings.tokens += engineTimings.decodingLoops;
        if (engineTimings.fallback > 0) timings.fallbacks += engineTimings.fallbackCount + 1;
    }
    timings.total = secondsSince(t0);
    timings.postprocessing = std::max(0.0, timings.total - timings.preprocessing - timings.languageDetection -
                                               timings.encoder - timings.decoder);
    timings.language = choice.language ? choice.language : onlyLanguage();
    return Transcript{cleanTranscriptText(joined), timings};
}

void WhisperTranscriber::transcribeRecording(std::vector<float> samples, TranscriptionContext context,
                                             std::function<void(Segments)> onSegments,
                                             Completion<RecordingTranscript> completion) {
    transcribeRecordingFrom(std::make_shared<HeldSpeechAudio>(std::move(samples)), std::move(context),
                        std::move(onSegments), std::move(completion));
}

void WhisperTranscriber::transcribeRecordingFrom(std::shared_ptr<SpeechAudio> audio, TranscriptionContext context,
                                             std::function<void(Segments)> onSegments,
                                             Completion<RecordingTranscript> completion) {
    exclusive<RecordingTranscript>(std::move(completion),
                                   [this, audio = std::move(audio), context = std::move(context),
                                    onSegments = std::move(onSegments)](SpeechModel& engine) {
                                       return decodeRecording(*audio, context, onSegments, engine);
                                   });
}

RecordingTranscript WhisperTranscriber::decodeRecording(SpeechAudio& audio, const TranscriptionContext& context,
                                                        const std::function<void(Segments)>& onSegments,
                                                        SpeechModel& engine) {
    RecordingTranscript transcript;
    const std::vector<float> probe = opening(audio, engineWindow);
    if (probe.empty()) {
        transcript.language = context.language;
        return transcript;
    }
    const LanguageChoice choice = chooseLanguage(probe, context, engine);
    auto options = decodingOptions(choice.language, choice.prompt, engine, true, SpeechChunking::voiceActivity);
    if (onSegments) {
        options.onSegments = [onSegments](std::span<const SpeechSegment> batch) {
            auto segments = segmentsOf(batch, 0);
            if (!segments.empty()) onSegments(std::move(segments));
        };
    }
    const std::vector<SpeechResult> results = engine.transcribeInPasses(audio, options);
    for (const SpeechResult& result : results) {
        auto segments = segmentsOf(result.segments, 0);
        transcript.segments.insert(transcript.segments.end(), segments.begin(), segments.end());
    }
    std::stable_sort(transcript.segments.begin(), transcript.segments.end(),
                     [](const auto& left, const auto& right) { return left.start < right.start; });
    transcript.language = choice.language ? choice.language : onlyLanguage();
    return transcript;
}

void WhisperTranscriber::recordingLanguage(std::vector<float> samples, TranscriptionContext context,
                                           Completion<RecordingLanguage> completion) {
    exclusive<RecordingLanguage>(
        std::move(completion), [this, samples = std::move(samples), context = std::move(context)](SpeechModel& engine) {
            const LanguageChoice choice = chooseLanguage(samples, context, engine);
            return RecordingLanguage{choice.language ? choice.language : onlyLanguage(), choice.prompt};
        });
}

void WhisperTranscriber::transcribeWindow(std::vector<float> samples, double offset,
                                          std::optional<std::string> language, std::optional<std::string> prompt,
                                          Completion<Segments> completion) {
    exclusive<Segments>(std::move(completion),
                        [this, samples = std::move(samples), offset, language = std::move(language),
                         prompt = std::move(prompt)](SpeechModel& engine) {
                            if (samples.empty()) return Segments{};
                            const auto options = decodingOptions(language, prompt, engine, true, SpeechChunking::none);
                            Segments segments;
                            for (const SpeechResult& result : engine.transcribe(samples, options)) {
                                auto batch = segmentsOf(result.segments, offset);
                                segments.insert(segments.end(), batch.begin(), batch.end());
                            }
                            return segments;
                        });
}

bool WhisperTranscriber::isCached(const TranscriptionModel& model, const Paths::Environment& environment) {
    return ModelStorage::isCached(model, ModelStorage::downloadBase(environment));
}

bool WhisperTranscriber::hasFormerModels(const Paths::Environment& environment) {
    return ModelStorage::hasFormerModels(ModelStorage::formerBase(environment));
}

void WhisperTranscriber::migrateModels(std::ostream& out, const Paths::Environment& environment) {
    ModelStorage::migrateModels(ModelStorage::downloadBase(environment), ModelStorage::formerBase(environment), out);
}

} // namespace tovrin
