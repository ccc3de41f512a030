// The transcriber through the real on-device engine, with small models made here: one of
// random weights, and one whose decoder gives every token a fixed score, so that language
// detection has a known answer.

#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/LanguageDetector.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Transcription/TranscriberFixture.hpp"
#include "Whisper/ModelWriter.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// Multilingual vocabularies have 51865 tokens; the languages follow <|startoftranscript|>.
constexpr int multilingualVocabulary = 51865;

whisper::Token languageToken(std::string_view code) {
    const auto codes = whisper::whisperLanguageCodes();
    const auto at = std::find(codes.begin(), codes.end(), code);
    return static_cast<whisper::Token>(50259 + (at - codes.begin()));
}

std::vector<std::byte> randomModel() {
    return whisper::writeModelFile(whisper::test::tinyModel(whisper::TensorType::f32, multilingualVocabulary));
}

// Every decoder step scores the given tokens with their values and every other token -30.
std::vector<std::byte> fixedScoreModel(const std::map<whisper::Token, float>& scores) {
    return whisper::writeModelFile(whisper::test::constantLogitsDescription(scores, multilingualVocabulary));
}

class WhisperEngineTest : public TranscriberFixture {
protected:
    // Puts a model file in place for a catalogue model, as a finished download leaves it.
    void install(const TranscriptionModel& model, const std::vector<std::byte>& bytes) {
        InstalledModel::installBytes(bytes, model, folder_ / "data");
    }
    std::shared_ptr<WhisperTranscriber> makeReal(const char* id) {
        return WhisperTranscriber::make(
            {.mainQueue = queue,
             .engine = whisperEngine,
             .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}),
             .environment = environment()},
            *ModelRegistry::find(id));
    }

    const fs::path& folder_ = folder.path();
    WhisperSpeechEngine whisperEngine;
};

TEST_F(WhisperEngineTest, detection_ranks_the_candidates_through_the_engine) {
    const auto model = *ModelRegistry::find("whisper-small");
    install(model,
            fixedScoreModel({{languageToken("de"), 3.0f}, {languageToken("en"), 1.0f}, {languageToken("fr"), 9.0f}}));
    auto transcriber = makeReal("whisper-small");
    TranscriptionContext context(std::nullopt, std::nullopt, {}, {}, {"en", "de"});
    Outcome<WhisperTranscriber::RecordingLanguage> outcome;
    transcriber->recordingLanguage(speech(2, 0, 2), context, outcome.completion());
    EXPECT_EQ(await(outcome).value().language, "de");
    EXPECT_TRUE(log.contains("language: de (de 0.88 · en 0.12)")) << "a softmax over the candidates only";
    EXPECT_EQ(hub.requests().size(), 0u) << "the installed model is used as it is";

    Outcome<WhisperTranscriber::RecordingLanguage> every;
    transcriber->recordingLanguage(speech(2, 0, 2), TranscriptionContext(std::nullopt, std::nullopt, {}, {}, {"xx"}),
                                   every.completion());
    EXPECT_EQ(await(every).value().language, "fr") << "an empty candidate list ranks every language";
}

TEST_F(WhisperEngineTest, the_detector_walks_the_engine_stages) {
    const auto model = *ModelRegistry::find("whisper-small");
    install(model, fixedScoreModel({{languageToken("en"), 2.0f}, {languageToken("de"), 2.0f}}));
    const auto file =
        folder_ / "data/tovrin" / ModelStorage::modelPaths(*model.engineID).modelFolder / "ggml-small.bin";
    const auto loaded = whisperEngine.load(file, {.threads = 2, .prewarm = false});
    const auto ranking = LanguageDetector::detect(std::vector<float>(8000, 0.1f), {"en", "de", "xx"}, *loaded);
    ASSERT_EQ(ranking.size(), 2u) << "a code without a language token is left out";
    EXPECT_EQ(ranking[0].code, "en");
    EXPECT_NEAR(ranking[0].probability, 0.5f, 1e-5);
    EXPECT_NEAR(ranking[1].probability, 0.5f, 1e-5);
    const auto tokens = WhisperTranscriber::promptTokens("Kestrel Bay", *loaded);
    ASSERT_TRUE(tokens);
    EXPECT_TRUE(std::all_of(tokens->begin(), tokens->end(), [](std::int32_t token) { return token < 50257; }));
}

TEST_F(WhisperEngineTest, a_random_model_decodes_dictations_recordings_and_windows) {
    install(*ModelRegistry::find("whisper-small"), randomModel());
    auto transcriber = makeReal("whisper-small");
    TranscriptionContext context("en", "Kestrel Bay");
    const auto dictation = transcribe(*transcriber, speech(3, 0.5, 2.5), context);
    ASSERT_TRUE(dictation.ok()) << describeError(dictation.error());
    ASSERT_TRUE(dictation.value().timings);
    EXPECT_EQ(dictation.value().timings->language, "en");
    EXPECT_GE(dictation.value().timings->windows, 1);
    EXPECT_GT(dictation.value().timings->total, 0.0);

    Outcome<RecordingTranscript> recording;
    transcriber->transcribeRecording(speech(40, 0, 40), context, {}, recording.completion());
    auto recorded = await(recording);
    ASSERT_TRUE(recorded.ok()) << describeError(recorded.error());
    EXPECT_EQ(recorded.value().language, "en");
    EXPECT_TRUE(std::is_sorted(recorded.value().segments.begin(), recorded.value().segments.end(),
                               [](const auto& a, const auto& b) { return a.start < b.start; }));

    Outcome<WhisperTranscriber::Segments> window;
    transcriber->transcribeWindow(speech(10, 0, 10), 30.0, "en", std::nullopt, window.completion());
    auto windowSegments = await(window);
    ASSERT_TRUE(windowSegments.ok()) << describeError(windowSegments.error());
    for (const auto& segment : windowSegments.value())
        EXPECT_GE(segment.start, 30.0);
}

TEST_F(WhisperEngineTest, a_broken_model_file_fails_the_load) {
    install(*ModelRegistry::find("whisper-small"), std::vector<std::byte>(64, std::byte{7}));
    auto transcriber = makeReal("whisper-small");
    Outcome<void> warm;
    transcriber->warmUp({}, warm.completion());
    auto result = await(warm);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(transcriber->isLoaded());
    EXPECT_FALSE(log.contains("✓ whisper-small ready"));
}

} // namespace
} // namespace tovrin
