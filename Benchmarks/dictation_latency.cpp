// Latency of dictation from the key's release to the delivered text, never run by the tests.
//
//   dictation_latency [-t THREADS] [-r ROUNDS] [-s SECONDS]
//
// Five seconds of audio go through the whole dictation road: the dictation capture (fed by a
// fake sound server), the spool, the controller, the on-device Whisper transcriber with a
// random-weight model of the base size (served by a local model hub, as a first download
// would be), the dictionary replacements and text delivery (through fake clipboard and keys).
// A random-weight model would stop or ramble at random, so the decode is held to twenty
// tokens: the end-of-text token is suppressed and the sample length is twenty, with the
// fallbacks off. Prints the latency log's line of each round, then, one per line,
// "release_to_text_ms = X" (the best round), "engine_ms = Y", "outside_engine_ms = Z" and the
// share of each step.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Dictation/DictationController.hpp"
#include "OrvelCore/Dictation/DictionaryContext.hpp"
#include "OrvelCore/Dictation/DictionaryProcessor.hpp"
#include "OrvelCore/Dictation/LatencyLog.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "Support/FakeAccessibility.hpp"
#include "Support/FakeAudioDevices.hpp"
#include "Support/FakeAudioResampler.hpp"
#include "Support/FakeAudioSource.hpp"
#include "Support/FakeCapturePermissions.hpp"
#include "Support/FakeDictationArchive.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ModelHubServer.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/Matmul.hpp"
#include "Whisper/ModelWriter.hpp"
#include "Whisper/Whisper.hpp"

namespace tovrin {
namespace {

constexpr int forcedTokens = 20;

// The engine with every decode held to twenty tokens, on a fixed number of threads.
class TwentyTokenEngine final : public SpeechEngine {
public:
    explicit TwentyTokenEngine(int threads)
        : m_threads(threads) {}

    std::shared_ptr<SpeechModel> load(const std::filesystem::path& file, const LoadOptions& options) override {
        LoadOptions sized = options;
        sized.threads = m_threads;
        return std::make_shared<Model>(m_engine.load(file, sized));
    }

private:
    class Model final : public SpeechModel {
    public:
        explicit Model(std::shared_ptr<SpeechModel> model)
            : m_model(std::move(model)) {}
        const SpeechTokenizer* tokenizer() const override { return m_model->tokenizer(); }
        std::optional<std::size_t> windowLength() const override { return m_model->windowLength(); }
        std::optional<std::vector<float>> padOrTrim(std::span<const float> samples, std::size_t length) override {
            return m_model->padOrTrim(samples, length);
        }
        std::optional<SpeechFeatures> logMel(std::span<const float> window) override { return m_model->logMel(window); }
        std::optional<SpeechFeatures> encode(const SpeechFeatures& mel) override { return m_model->encode(mel); }
        std::optional<std::vector<float>> decodeStep(const SpeechFeatures& audio,
                                                     std::span<const std::int32_t> tokens) override {
            return m_model->decodeStep(audio, tokens);
        }
        std::vector<SpeechResult> transcribe(std::span<const float> samples,
                                             const SpeechDecodingOptions& options) override {
            SpeechDecodingOptions held = options;
            held.sampleLength = forcedTokens;
            held.temperatureFallbackCount = 0;
            held.compressionRatioThreshold.reset();
            held.logProbabilityThreshold.reset();
            held.firstTokenLogProbabilityThreshold.reset();
            held.noSpeechThreshold.reset();
            if (const SpeechTokenizer* tokenizer = m_model->tokenizer()) {
                if (const auto end = tokenizer->tokenID("<|endoftext|>")) held.suppressTokens.push_back(*end);
            }
            return m_model->transcribe(samples, held);
        }

    private:
        std::shared_ptr<SpeechModel> m_model;
    };

    WhisperSpeechEngine m_engine;
    int m_threads;
};

// A cheap deterministic pseudo-random weight in about [-0.05, 0.05]; layer norms are one.
float noise(const std::string& name, std::size_t index) {
    std::uint64_t x = std::hash<std::string>{}(name) ^ (index * 0x9e3779b97f4a7c15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    if (name.ends_with("_ln.weight") || name.ends_with("ln_post.weight") || name == "decoder.ln.weight") return 1.0f;
    return (static_cast<float>(x & 0xffffff) / static_cast<float>(0xffffff) - 0.5f) * 0.1f;
}

std::string baseModelFile() {
    const std::vector<std::byte> bytes = whisper::writeModelFile(
        whisper::describeModel(whisper::test::baseEnglishShape(), whisper::TensorType::f16, noise));
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Five seconds that sound like a voice: a gliding tone that swells three times a second.
std::vector<float> voiceLike(double seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000;
        const auto value = static_cast<float>(0.2 * std::sin(2 * M_PI * (200 + 50 * std::sin(t)) * t) *
                                              (0.5 + 0.5 * std::sin(2 * M_PI * 3 * t)));
        stereo[2 * i] = stereo[2 * i + 1] = value;
    }
    return stereo;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int usage() {
    std::fprintf(stderr, "usage: dictation_latency [-t THREADS] [-r ROUNDS] [-s SECONDS]\n");
    return 64;
}

int run(int threads, int rounds, double seconds) {
    whisper::useSingleThreadedBlas();
    Log::setWriter([](std::string_view) {}); // quiet: the figures below are the output
    TemporaryFolder folder;
    const std::map<std::string, std::string> variables{{"HOME", (folder / "home").string()},
                                                       {"XDG_DATA_HOME", (folder / "data").string()},
                                                       {"XDG_CONFIG_HOME", (folder / "config").string()},
                                                       {"XDG_CACHE_HOME", (folder / "cache").string()}};
    const Paths::Environment environment = [variables](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };

    const TranscriptionModel model = *ModelRegistry::find("whisper-base.en");
    ModelHubServer hub("ggerganov/whisper.cpp", "89abcdef0123456789abcdef0123456789abcdef");
    hub.addFile(*ModelStorage::hubFileName(*model.engineID), baseModelFile());

    ManualMainQueue queue;
    SystemClock clock;
    TwentyTokenEngine engine(threads);
    auto transcriber = WhisperTranscriber::make(
        {.mainQueue = queue,
         .engine = engine,
         .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}, environment),
         .environment = environment},
        model);
    std::optional<Result<void>> warm;
    transcriber->warmUp({}, [&](Result<void> result) { warm.emplace(std::move(result)); });
    queue.runUntil([&] { return warm.has_value(); });
    if (!warm->ok()) {
        std::fprintf(stderr, "dictation_latency: the model did not load: %s\n", describeError(warm->error()).c_str());
        return 1;
    }

    FakeAudioDevices devices;
    devices.set({{FakeAudioDevices::builtIn("internal", "Built-in Microphone", 3)},
                 std::string("internal"),
                 std::string("speaker.monitor")});
    InputDevice inputs(devices);
    FakeAudioSource source;
    FakeCapturePermissions permissions;
    FakeAudioResamplerFactory resamplers;
    AudioCapture capture(CaptureMode::hal, {source, inputs, permissions, resamplers, clock});
    capture.spoolFolder = folder / "dictation-spool";

    std::ofstream(folder / "dictionary") << "Kubernetes  cube\n";
    DictionaryStore store(folder / "dictionary", [](const std::string&) {});
    FakePasteboard pasteboard;
    FakeKeyboardSynthesis keys(&pasteboard);
    PasteboardSession session(pasteboard, keys, queue);
    TextInjector injector(InjectMode::paste, session, keys);
    auto field = std::make_shared<FakeAccessibleElement>("field");
    field->value = "";
    field->caret = 0;
    FocusSnapshot focus;
    focus.pid = 1;
    focus.element = FocusedElement{field};
    focus.editability = Editability::editable;
    TextDelivery delivery(
        injector, [] { return NothingFocusedBehavior::saveNote; }, [&] { return focus; }, [] { return false; });
    FakeDictationArchive archive;
    std::vector<DictationResult> results;
    std::vector<std::string> failures;
    struct Collect final : DictationObserver {
        std::vector<DictationResult>& results;
        std::vector<std::string>& failures;
        Collect(std::vector<DictationResult>& r, std::vector<std::string>& f)
            : results(r)
            , failures(f) {}
        void dictationFinished(const DictationResult& result) override { results.push_back(result); }
        void dictationFailedForGeneration(const std::exception_ptr& error, int) override {
            failures.push_back(describeError(error));
        }
    } collect(results, failures);
    DictationController controller(capture, transcriber, {std::make_shared<DictionaryProcessor>(store)}, {&collect},
                                   false, delivery, &archive,
                                   [&] {
                                       return DictionaryContext{store, std::string("en"), {}}.context();
                                   },
                                   {queue,
                                    clock,
                                    inputs,
                                    [&] { return focus; },
                                    [](pid_t) { return std::string("Editor"); },
                                    [] { return true; },
                                    [] { return true; },
                                    false,
                                    {},
                                    {}});

    const std::vector<float> audio = voiceLike(seconds);
    for (int round = 0; round < rounds + 1; ++round) {
        const std::size_t before = results.size() + failures.size();
        controller.press();
        queue.runUntil([&] { return source.openStreamCount() == 1; });
        source.deliver(audio, clock.uptime());
        controller.release();
        queue.runUntil([&] { return results.size() + failures.size() > before; });
        queue.advanceBy(std::chrono::seconds(1)); // the clipboard's restore
    }
    if (!failures.empty() || results.size() < 2) {
        std::fprintf(stderr, "dictation_latency: a dictation failed: %s\n",
                     failures.empty() ? "no result" : failures.front().c_str());
        return 1;
    }
    results.erase(results.begin()); // the first round warms the caches

    std::printf("threads = %d\nrounds = %d\naudio = %.1f s\n", threads, rounds, seconds);
    for (const DictationResult& result : results)
        std::printf("%s\n", LatencyLog::line(result).c_str());
    const auto best = std::min_element(results.begin(), results.end(),
                                       [](const auto& a, const auto& b) { return a.releaseToText < b.releaseToText; });
    std::vector<double> totals;
    for (const DictationResult& result : results)
        totals.push_back(result.releaseToText);
    const DictationResult& r = *best;
    const TranscriberTimings timings = r.transcriber.value_or(TranscriberTimings{});
    const double total = r.releaseToText * 1000;
    const double engineTime = r.transcriptionTime * 1000;
    const auto share = [&](const char* name, double milliseconds) {
        std::printf("%s_ms = %.1f (%.0f%%)\n", name, milliseconds, total > 0 ? 100 * milliseconds / total : 0);
    };
    std::printf("release_to_text_ms = %.1f\n", total);
    std::printf("release_to_text_median_ms = %.1f\n", median(totals) * 1000);
    share("capture_stop", r.captureStop * 1000);
    share("engine", engineTime);
    share("  preprocessing", timings.preprocessing * 1000);
    share("  language_detection", timings.languageDetection * 1000);
    share("  encoder", timings.encoder * 1000);
    share("  decoder", timings.decoder * 1000);
    share("  postprocessing", timings.postprocessing * 1000);
    share("processing", r.processing * 1000);
    share("delivery", r.delivery * 1000);
    share("outside_engine", total - engineTime);
    std::printf("tokens = %lld\nwindows = %lld\n", static_cast<long long>(timings.tokens),
                static_cast<long long>(timings.windows));
    return 0;
}

} // namespace
} // namespace tovrin

int main(int argc, char** argv) {
    int threads = 8;
    int rounds = 5;
    double seconds = 5.0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) return tovrin::usage();
        if (argument == "-t") {
            threads = std::atoi(argv[++i]);
        } else if (argument == "-r") {
            rounds = std::atoi(argv[++i]);
        } else if (argument == "-s") {
            seconds = std::atof(argv[++i]);
        } else {
            return tovrin::usage();
        }
    }
    if (threads < 1 || rounds < 1 || seconds <= 0) return tovrin::usage();
    try {
        return tovrin::run(threads, rounds, seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dictation_latency: %s\n", error.what());
        return 1;
    }
}
