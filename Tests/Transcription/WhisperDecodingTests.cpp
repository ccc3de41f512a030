#include "OrvelCore/Transcription/CleanTranscriptText.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

using WhisperDecoding = TranscriberFixture;

SpeechResult resultWith(std::string text, SpeechTimings timings = {}) {
    SpeechResult result;
    result.text = std::move(text);
    result.timings = timings;
    return result;
}

TEST(CleanTranscriptText, strips_annotations_and_collapses_white_space) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "  Hello   there \n", "Hello there"}, {"bracketed only", "[BLANK_AUDIO]", ""},
        {"parenthesised only", "(music playing)", ""},  {"special tokens", "<|en|><|0.00|>Hi<|1.20|>", "Hi"},
        {"asterisks", "we *laughs* agree", "we agree"}, {"mixed", "[Music] So (softly) we *sigh* go", "So we go"},
        {"unclosed bracket stays", "a [b", "a [b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanTranscriptText(c.text), c.expected);
    }
}

TEST_F(WhisperDecoding, every_option_is_set_explicitly) {
    auto transcriber = makeTranscriber("whisper-base.en");
    TranscriptionContext context(std::nullopt, "  Kestrel Bay  ");
    ASSERT_TRUE(transcribe(*transcriber, speech(2, 0.8, 1.2), context).ok());
    const auto decodes = engine.model->decodes();
    ASSERT_EQ(decodes.size(), 1u);
    const SpeechDecodingOptions& options = decodes[0].options;
    EXPECT_EQ(options.task, SpeechTask::transcribe);
    EXPECT_EQ(options.language, std::nullopt) << "a single-language model decodes in its default";
    EXPECT_EQ(options.temperature, 0.0f);
    EXPECT_EQ(options.temperatureIncrement, 0.2f);
    EXPECT_EQ(options.temperatureFallbackCount, 5);
    EXPECT_EQ(options.sampleLength, 224);
    EXPECT_EQ(options.topK, 5);
    EXPECT_TRUE(options.prefillPrompt);
    EXPECT_FALSE(options.detectLanguage);
    EXPECT_FALSE(options.skipSpecialTokens);
    EXPECT_FALSE(options.timestamps) << "dictation within one window decodes without timestamps";
    EXPECT_FALSE(options.wordTimestamps);
    EXPECT_EQ(options.maxInitialTimestamp, std::nullopt);
    EXPECT_TRUE(options.clipTimestamps.empty());
    EXPECT_EQ(options.windowClipTime, 1.0);
    EXPECT_TRUE(options.prefixTokens.empty());
    EXPECT_TRUE(options.suppressTokens.empty());
    EXPECT_FALSE(options.suppressBlank);
    EXPECT_EQ(options.compressionRatioThreshold, 2.4);
    EXPECT_EQ(options.logProbabilityThreshold, -1.0);
    EXPECT_EQ(options.firstTokenLogProbabilityThreshold, -1.5);
    EXPECT_EQ(options.noSpeechThreshold, 0.6);
    EXPECT_EQ(options.chunking, SpeechChunking::none);
    const std::string expectedPrompt = " Kestrel Bay";
    EXPECT_EQ(options.promptTokens, std::vector<std::int32_t>(expectedPrompt.begin(), expectedPrompt.end()))
        << "the prompt is trimmed and follows one blank";
    // 2 s with speech from 0.8 s to 1.2 s: the samples from 0.55 s to 1.55 s with 0.3 s on each side.
    EXPECT_EQ(decodes[0].sampleCount, 25600u);
}

TEST_F(WhisperDecoding, a_dictation_longer_than_one_window_keeps_its_timestamps) {
    auto transcriber = makeTranscriber("whisper-base.en");
    ASSERT_TRUE(transcribe(*transcriber, speech(31, 0, 31)).ok());
    EXPECT_TRUE(engine.model->decodes().at(0).options.timestamps);
    EXPECT_EQ(engine.model->decodes().at(0).sampleCount, 31u * 16000 + 9600);
}

TEST_F(WhisperDecoding, dictation_text_and_timings_come_from_every_result) {
    auto transcriber = makeTranscriber("whisper-base.en");
    engine.model->onTranscribe = [](std::span<const float>, const SpeechDecodingOptions&) {
        return std::vector<SpeechResult>{
            resultWith(" [Music] Hello ", {.audioProcessing = 0.1,
                                           .logMel = 0.2,
                                           .encoding = 0.5,
                                           .windowing = 0.1,
                                           .fullPipeline = 2.0,
                                           .fallback = 0.3,
                                           .fallbackCount = 2,
                                           .encoderRuns = 1,
                                           .decodingLoops = 7}),
            resultWith("world (coughs)", {.audioProcessing = 0.0,
                                          .logMel = 0.1,
                                          .encoding = 0.4,
                                          .windowing = 0.0,
                                          .fullPipeline = 0.2,
                                          .fallback = 0.0,
                                          .fallbackCount = 4,
                                          .encoderRuns = 2,
                                          .decodingLoops = 3}),
        };
    };
    const Transcript transcript = transcribe(*transcriber, std::vector<float>(8000, 0.0f)).value();
    EXPECT_EQ(transcript.text, "Hello world");
    ASSERT_TRUE(transcript.timings);
    const TranscriberTimings& timings = *transcript.timings;
    EXPECT_DOUBLE_EQ(timings.audioSeconds, (8000.0 + 9600.0) / 16000.0);
    EXPECT_GE(timings.preprocessing, 0.4);
    EXPECT_DOUBLE_EQ(timings.encoder, 0.9);
    EXPECT_DOUBLE_EQ(timings.decoder, 1.1) << "the second result's decoder time cannot go below zero";
    EXPECT_EQ(timings.languageDetection, 0.0);
    EXPECT_EQ(timings.windows, 3);
    EXPECT_EQ(timings.tokens, 10);
    EXPECT_EQ(timings.fallbacks, 3) << "two fallbacks with fallback time count three; none without time";
    EXPECT_EQ(timings.language, "en") << "the model's only language";
    EXPECT_GE(timings.postprocessing, 0.0);
}

TEST_F(WhisperDecoding, detection_ranks_the_spoken_languages_and_logs_the_winner) {
    auto transcriber = makeTranscriber("whisper-small");
    engine.model->languageScores = {{"en", 1.0f}, {"de", 3.0f}, {"fr", 9.0f}};
    TranscriptionContext context(std::nullopt, std::nullopt, {}, {}, {"en", "de"});
    const Transcript transcript = transcribe(*transcriber, speech(1, 0, 1), context).value();
    EXPECT_EQ(engine.model->decodes().at(0).options.language, "de");
    EXPECT_EQ(transcript.timings->language, "de");
    EXPECT_TRUE(log.contains("language: de (de 0.88 · en 0.12)")) << "only the candidates take part";
    EXPECT_EQ(engine.model->languageSteps(), 1);
}

TEST_F(WhisperDecoding, a_failed_detection_falls_back_and_says_so) {
    struct Case {
        const char* name;
        std::vector<std::string> spoken;
        const char* warning;
        std::optional<std::string> language;
    };
    const Case cases[] = {
        {"first candidate", {"es", "en"}, "; using es", "es"},
        {"every language", {"xx"}, "; using the model's default", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto transcriber = makeTranscriber("whisper-small");
        engine.model->onDecodeStep = [] { throw std::runtime_error("no logits today"); };
        TranscriptionContext context(std::nullopt, std::nullopt, {}, {}, c.spoken);
        const Transcript transcript = transcribe(*transcriber, speech(1, 0, 1), context).value();
        EXPECT_TRUE(log.contains(std::string("warning: language detection failed: no logits today") + c.warning));
        EXPECT_EQ(engine.model->decodes().back().options.language, c.language);
        EXPECT_EQ(transcript.timings->language, c.language);
    }
}

TEST_F(WhisperDecoding, a_detection_plan_on_empty_audio_detects_nothing) {
    auto transcriber = makeTranscriber("whisper-small");
    const auto transcript = transcribe(*transcriber, {}).value();
    EXPECT_EQ(engine.model->languageSteps(), 0);
    EXPECT_EQ(transcript.timings->language, std::nullopt) << "a multilingual model has no only language";
    EXPECT_FALSE(log.contains("language"));
    EXPECT_EQ(engine.model->decodes().at(0).sampleCount, 0u) << "no silence is added to empty audio";
}

TEST_F(WhisperDecoding, the_preferred_languages_stand_in_for_an_empty_spoken_list) {
    variables["LANGUAGE"] = "fr_FR";
    auto transcriber = makeTranscriber("whisper-small");
    ASSERT_TRUE(transcribe(*transcriber, speech(1, 0, 1)).ok());
    EXPECT_EQ(engine.model->decodes().at(0).options.language, "fr");
}

TEST_F(WhisperDecoding, a_recording_is_probed_on_its_first_window_and_sorted) {
    auto transcriber = makeTranscriber("whisper-small");
    engine.model->languageScores = {{"es", 5.0f}};
    engine.model->onTranscribe = [](std::span<const float>, const SpeechDecodingOptions& options) {
        if (options.onSegments) {
            const SpeechSegment batch[] = {{0.0, 1.0, "[Music]"}, {1.0, 2.0, " Hola "}};
            options.onSegments(batch);
            const SpeechSegment silent[] = {{2.0, 3.0, "(silence)"}};
            options.onSegments(silent);
        }
        SpeechResult second;
        second.segments = {{40.0, 41.0, "tarde"}, {35.0, 36.0, "(ruido)"}};
        SpeechResult first;
        first.segments = {{5.0, 6.0, "buenas"}, {5.0, 5.5, "muy"}, {1.0, 2.0, "Hola"}};
        return std::vector<SpeechResult>{first, second};
    };
    TranscriptionContext context(std::nullopt, std::nullopt, {}, {}, {"es", "en"});
    std::mutex mutex;
    std::vector<WhisperTranscriber::Segments> batches;
    Outcome<RecordingTranscript> outcome;
    transcriber->transcribeRecording(
        speech(45, 0, 45), context,
        [&](WhisperTranscriber::Segments segments) {
            std::lock_guard lock(mutex);
            batches.push_back(std::move(segments));
        },
        outcome.completion());
    const RecordingTranscript transcript = await(outcome).value();

    EXPECT_EQ(engine.model->probedSampleCounts(), (std::vector<std::size_t>{480000})) << "the first 30 s only";
    const auto decode = engine.model->decodes().at(0);
    EXPECT_EQ(decode.sampleCount, 45u * 16000) << "no trimming or framing";
    EXPECT_TRUE(decode.options.timestamps);
    EXPECT_EQ(decode.options.chunking, SpeechChunking::voiceActivity);
    EXPECT_EQ(transcript.language, "es");
    EXPECT_EQ(transcript.roster, std::nullopt);
    std::vector<std::string> texts;
    for (const auto& segment : transcript.segments) {
        texts.push_back(segment.text);
        EXPECT_EQ(segment.speaker, std::nullopt);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Hola", "buenas", "muy", "tarde"})) << "stable by start";
    std::lock_guard lock(mutex);
    ASSERT_EQ(batches.size(), 1u) << "a batch left empty after cleaning is not passed on";
    EXPECT_EQ(batches[0], (WhisperTranscriber::Segments{{1.0, 2.0, "Hola", std::nullopt}}));
}

TEST_F(WhisperDecoding, an_empty_recording_keeps_the_context_language_without_decoding) {
    auto transcriber = makeTranscriber("whisper-base.en");
    Outcome<RecordingTranscript> outcome;
    transcriber->transcribeRecording({}, TranscriptionContext("xx", std::nullopt), {}, outcome.completion());
    const auto transcript = await(outcome).value();
    EXPECT_EQ(transcript.language, "xx");
    EXPECT_TRUE(transcript.segments.empty());
    EXPECT_TRUE(engine.model->decodes().empty());
    EXPECT_EQ(engine.loadCount(), 1) << "the gate still loads the engine";
}

TEST_F(WhisperDecoding, a_single_language_recording_reports_the_model_language) {
    auto transcriber = makeTranscriber("whisper-base.en");
    Outcome<RecordingTranscript> outcome;
    transcriber->transcribeRecording(speech(3, 0, 3), {}, {}, outcome.completion());
    EXPECT_EQ(await(outcome).value().language, "en");
    Outcome<WhisperTranscriber::RecordingLanguage> language;
    TranscriptionContext context(std::nullopt, "Base prompt.");
    transcriber->recordingLanguage(speech(3, 0, 3), context, language.completion());
    EXPECT_EQ(await(language).value(), (WhisperTranscriber::RecordingLanguage{"en", "Base prompt."}));
}

TEST_F(WhisperDecoding, recording_language_detects_on_all_given_samples) {
    auto transcriber = makeTranscriber("whisper-small");
    engine.model->languageScores = {{"de", 2.0f}};
    TranscriptionContext context(std::nullopt, std::nullopt, {}, {}, {"en", "de"});
    context.meetingVocabulary = {"Kestrel Bay"};
    Outcome<WhisperTranscriber::RecordingLanguage> language;
    transcriber->recordingLanguage(speech(40, 0, 40), context, language.completion());
    EXPECT_EQ(await(language).value(),
              (WhisperTranscriber::RecordingLanguage{"de", "Possible proper names: Kestrel Bay."}));
    EXPECT_EQ(engine.model->probedSampleCounts(), (std::vector<std::size_t>{40u * 16000}));
}

TEST_F(WhisperDecoding, window_segments_are_shifted_and_kept_in_engine_order) {
    auto transcriber = makeTranscriber("whisper-small");
    engine.model->onTranscribe = [](std::span<const float>, const SpeechDecodingOptions&) {
        SpeechResult result;
        result.segments = {{3.0, 4.0, "later"}, {1.0, 2.0, "earlier"}, {4.0, 5.0, "[BLANK_AUDIO]"}};
        return std::vector<SpeechResult>{result};
    };
    Outcome<WhisperTranscriber::Segments> outcome;
    transcriber->transcribeWindow(speech(5, 0, 5), 22.0, "es", "Hola.", outcome.completion());
    EXPECT_EQ(await(outcome).value(), (WhisperTranscriber::Segments{{25.0, 26.0, "later", std::nullopt},
                                                                    {23.0, 24.0, "earlier", std::nullopt}}));
    const auto decode = engine.model->decodes().at(0);
    EXPECT_EQ(decode.options.language, "es");
    EXPECT_TRUE(decode.options.timestamps);
    EXPECT_EQ(decode.options.chunking, SpeechChunking::none);
    EXPECT_EQ(decode.options.promptTokens.size(), 6u);

    Outcome<WhisperTranscriber::Segments> empty;
    transcriber->transcribeWindow({}, 0.0, std::nullopt, std::nullopt, empty.completion());
    EXPECT_TRUE(await(empty).value().empty());
    EXPECT_EQ(engine.model->decodes().size(), 1u);
}

TEST_F(WhisperDecoding, prompt_tokens_need_a_tokenizer_and_text) {
    FakeSpeechModel model;
    EXPECT_EQ(WhisperTranscriber::promptTokens(std::nullopt, model), std::nullopt);
    EXPECT_EQ(WhisperTranscriber::promptTokens(" \n ", model), std::nullopt);
    EXPECT_EQ(WhisperTranscriber::promptTokens("ab", model), (std::vector<std::int32_t>{' ', 'a', 'b'}));
    model.removeTokenizer();
    EXPECT_EQ(WhisperTranscriber::promptTokens("ab", model), std::nullopt);
}

} // namespace
} // namespace tovrin
