// The engine against the NumPy reference, one stage at a time, on random-weight models stored
// as f32, f16, q8_0 and q5_0 (the reference computes with the same dequantised weights) and on
// a large-v3-shaped model (128 mel bins, 100 languages).

#include "Reference.hpp"

#include "Whisper/Kernels.hpp"
#include "Whisper/Whisper.hpp"
#include "Whisper/WindowDecoder.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace tovrin::whisper::test {
namespace {

// The reference is float64, the engine float32: each stage may differ by rounding only, which
// here stays near 1e-13 (1e-16 for the spectrogram). A wrong formula anywhere (a tanh GELU, a
// missing bias, a shifted window) costs 1e-7 or more.
constexpr double melTolerance = 1e-12;
constexpr double encoderTolerance = 1e-10;
constexpr double logitsTolerance = 1e-10;
constexpr double languageTolerance = 1e-10;
// The decoder keeps its keys and values as halves (the reference rounds them the same way);
// against a reference that keeps them whole, that rounding alone costs 4e-9 to 1.4e-8 here.
constexpr double halfCacheTolerance = 5e-8;
constexpr int testThreads = 4;

class ReferenceTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        reference = std::make_unique<Reference>(GetParam());
        model = Model::load(reference->model());
        decoder = std::make_unique<Decoder>(model, DecoderOptions{.threads = testThreads});
    }

    LogMel referenceMel(const std::string& name) const {
        const auto& shape = reference->shape(name);
        return LogMel{static_cast<int>(shape[0]), static_cast<int>(shape[1]), reference->floats(name)};
    }
    AudioFeatures referenceFeatures(const std::string& name) const {
        const auto& shape = reference->shape(name);
        return AudioFeatures{static_cast<int>(shape[0]), static_cast<int>(shape[1]), reference->floats(name)};
    }
    static TranscribeOptions greedyOptions() {
        TranscribeOptions options;
        options.sampleLength = 12;
        options.compressionRatioThreshold.reset();
        options.logProbabilityThreshold.reset();
        options.firstTokenLogProbabilityThreshold.reset();
        options.noSpeechThreshold.reset();
        options.temperatureFallbackCount = 0;
        return options;
    }

    std::unique_ptr<Reference> reference;
    std::shared_ptr<const Model> model;
    std::unique_ptr<Decoder> decoder;
};

TEST_P(ReferenceTest, logMelOfAPaddedWindowMatches) {
    const LogMel mel = decoder->logMel(padOrTrim(reference->floats("audio")));
    ASSERT_EQ(mel.bins, reference->shape("mel")[0]);
    ASSERT_EQ(mel.frames, 3000);
    EXPECT_LT(normalizedMeanSquaredError(mel.values, reference->floats("mel")), melTolerance);
}

TEST_P(ReferenceTest, logMelWindowWithTheSilenceImpliedMatches) {
    const std::vector<float> audio = reference->floats("audio");
    ASSERT_LT(audio.size(), static_cast<std::size_t>(windowSamples));
    const LogMelWindows windows = decoder->logMelWindows(audio, windowSamples - audio.size());
    ASSERT_EQ(windows.frames(), 3000);
    EXPECT_LT(normalizedMeanSquaredError(windows.window(0, 3000).values, reference->floats("mel")), melTolerance);
}

TEST_P(ReferenceTest, encoderMatches) {
    const AudioFeatures features = decoder->encode(referenceMel("mel"));
    ASSERT_EQ(features.frames, 1500);
    EXPECT_LT(normalizedMeanSquaredError(features.values, reference->floats("features")), encoderTolerance);
}

TEST_P(ReferenceTest, decoderLogitsAfterTheStartTokensMatch) {
    decoder->setAudio(referenceFeatures("features"));
    const std::vector<Token> start(reference->ints("start_tokens").begin(), reference->ints("start_tokens").end());
    // One call for all start tokens, and one token at a time through the cache: both must agree.
    const std::span<const float> logits = decoder->decode(start);
    const std::vector<float> together(logits.begin(), logits.end());
    EXPECT_LT(normalizedMeanSquaredError(together, reference->floats("logits")), logitsTolerance);
    decoder->setAudio(referenceFeatures("features"));
    std::span<const float> stepped;
    for (Token token : start)
        stepped = decoder->decode(std::span(&token, 1));
    EXPECT_LT(normalizedMeanSquaredError(stepped, reference->floats("logits")), logitsTolerance);
    EXPECT_LT(normalizedMeanSquaredError(stepped, reference->floats("whole_cache_logits")), halfCacheTolerance);
}

TEST_P(ReferenceTest, greedyTranscriptionWithoutTimestampsGivesTheSameTokens) {
    TranscribeOptions options = greedyOptions();
    options.timestamps = false;
    const auto results = decoder->transcribe(reference->floats("audio"), options);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].segments.size(), 1u);
    const std::vector<Token> expected(reference->ints("greedy_plain").begin(), reference->ints("greedy_plain").end());
    EXPECT_EQ(results[0].segments[0].tokens, expected);
    EXPECT_DOUBLE_EQ(results[0].segments[0].start, 0.0);
    EXPECT_DOUBLE_EQ(results[0].segments[0].end, 5.0);
}

TEST_P(ReferenceTest, greedyWindowWithPromptAndTimestampsGivesTheSameTokens) {
    decoder->setAudio(referenceFeatures("window_features"));
    TranscribeOptions options = greedyOptions();
    options.promptTokens.assign(reference->ints("prompt").begin(), reference->ints("prompt").end());
    const Tokenizer& tokenizer = model->tokenizer();
    WindowDecoder window(*decoder, options, *tokenizer.languageToken("en"));
    Timings timings;
    window.prefill(timings);
    const Attempt attempt = window.sample(0.0f, timings);
    const std::vector<Token> expected(reference->ints("greedy_timed").begin(), reference->ints("greedy_timed").end());
    EXPECT_EQ(attempt.tokens, expected);
    ASSERT_FALSE(attempt.tokens.empty());
    EXPECT_TRUE(tokenizer.isTimestamp(attempt.tokens.front())) << "the first token of a timed decode is a timestamp";
}

class MultilingualReferenceTest : public ReferenceTest {};

TEST_P(MultilingualReferenceTest, languageProbabilitiesMatch) {
    decoder->setAudio(referenceFeatures("features"));
    const Token start = model->tokenizer().special().startOfTranscript;
    const std::span<const float> logits = decoder->decode(std::span(&start, 1));
    const SpecialTokens& special = model->tokenizer().special();
    std::vector<float> scores(logits.begin() + special.firstLanguage,
                              logits.begin() + special.firstLanguage + special.languageCount);
    kernels::softmax(scores.data(), static_cast<int>(scores.size()));
    EXPECT_LT(normalizedMeanSquaredError(scores, reference->floats("language_probabilities")), languageTolerance);

    // The whole operation ranks the same languages from the audio.
    const auto ranked = decoder->detectLanguage(reference->floats("audio"));
    ASSERT_EQ(ranked.size(), 100u);
    double total = 0.0;
    for (const LanguageProbability& entry : ranked)
        total += entry.probability;
    EXPECT_NEAR(total, 1.0, 1e-5);
    const auto& expected = reference->floats("language_probabilities");
    const auto best = std::max_element(expected.begin(), expected.end()) - expected.begin();
    EXPECT_EQ(ranked.front().token, special.firstLanguage + best);
}

INSTANTIATE_TEST_SUITE_P(Whisper, MultilingualReferenceTest, ::testing::Values("multilingual-f16"),
                         [](const ::testing::TestParamInfo<const char*>&) { return std::string("multilingual_f16"); });

INSTANTIATE_TEST_SUITE_P(Whisper, ReferenceTest,
                         ::testing::Values("english-f32", "english-f16", "english-q8_0", "english-q5_0",
                                           "multilingual-f16"),
                         [](const ::testing::TestParamInfo<const char*>& parameter) {
                             std::string name = parameter.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(ReferenceModels, aSharedModelDecodesInSeveralThreadsAtOnce) {
    // One immutable model, one Decoder per thread: every thread gets the reference's tokens.
    const Reference reference("english-q8_0");
    const auto model = Model::load(reference.model());
    const std::vector<Token> expected(reference.ints("greedy_plain").begin(), reference.ints("greedy_plain").end());
    TranscribeOptions options;
    options.timestamps = false;
    options.sampleLength = 12;
    options.compressionRatioThreshold.reset();
    options.logProbabilityThreshold.reset();
    options.firstTokenLogProbabilityThreshold.reset();
    options.noSpeechThreshold.reset();
    std::vector<std::vector<Token>> decoded(3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        threads.emplace_back([&, i] {
            Decoder decoder(model, {.threads = 2});
            for (int round = 0; round < 2; ++round) {
                const auto results = decoder.transcribe(reference.floats("audio"), options);
                if (!results.empty() && !results[0].segments.empty()) decoded[i] = results[0].segments[0].tokens;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<Token>& tokens : decoded)
        EXPECT_EQ(tokens, expected);
}

TEST(ReferenceModels, largeV3LayoutHasItsSpecialTokens) {
    const auto model = Model::load(Reference("multilingual-f16").model());
    const SpecialTokens& s = model->tokenizer().special();
    EXPECT_EQ(model->hyperParameters().melBins, 128);
    EXPECT_EQ(s.endOfText, 50257);
    EXPECT_EQ(s.startOfTranscript, 50258);
    EXPECT_EQ(s.languageCount, 100);
    EXPECT_EQ(s.translate, 50359);
    EXPECT_EQ(s.transcribe, 50360);
    EXPECT_EQ(s.noTimestamps, 50364);
    EXPECT_EQ(s.timestampBegin, 50365);
    EXPECT_EQ(model->tokenizer().tokenId("<|yue|>"), 50358);
    EXPECT_EQ(model->weightType(), TensorType::f16);
}

} // namespace
} // namespace tovrin::whisper::test
