// Whole decoding on models whose logits the test chooses (Support/WhisperTestModels.hpp): temperature
// fallback and its thresholds, no-speech windows, timestamps and seeking, window clipping,
// prompts, blank and token suppression, top-k sampling, voice-activity chunking, language
// detection and the segment callback.

#include "Support/WhisperTestModels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>

namespace tovrin::whisper::test {
namespace {

constexpr int testThreads = 2;

Token wordId(const std::string& word) {
    static const std::vector<std::string> words = syntheticVocabulary(50256);
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end()) throw std::logic_error("no token " + word);
    return static_cast<Token>(found - words.begin());
}

// The English-only layout's special tokens.
const SpecialTokens& english() {
    static const Tokenizer tokenizer(syntheticVocabulary(50256), 51864);
    return tokenizer.special();
}
Token timestamp(double seconds) {
    return english().timestampBegin + static_cast<Token>(std::lround(seconds / 0.02));
}

TranscribeOptions withoutThresholds() {
    TranscribeOptions options;
    options.compressionRatioThreshold.reset();
    options.logProbabilityThreshold.reset();
    options.firstTokenLogProbabilityThreshold.reset();
    options.noSpeechThreshold.reset();
    return options;
}

std::vector<TranscriptionResult> transcribe(const std::shared_ptr<const Model>& model, std::span<const float> samples,
                                            const TranscribeOptions& options) {
    Decoder decoder(model, {.threads = testThreads});
    return decoder.transcribe(samples, options);
}

const std::vector<float>& twoSeconds() {
    static const std::vector<float> samples = toneSamples(2.0);
    return samples;
}

TEST(Decoding, repetitiveTextFallsBackThroughEveryTemperature) {
    // One token always wins: 224 repeats compress far better than 2.4 at every temperature.
    const auto model = constantLogitsModel({{wordId(" dog"), 10.0f}});
    TranscribeOptions options;
    options.timestamps = false;
    const auto results = transcribe(model, twoSeconds(), options);
    ASSERT_EQ(results.size(), 1u);
    const TranscriptionResult& result = results[0];
    EXPECT_EQ(result.timings.fallbackCount, 5);
    EXPECT_GT(result.timings.fallback, 0.0);
    EXPECT_EQ(result.timings.decodingLoops, 6 * 224);
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_FLOAT_EQ(result.segments[0].temperature, 1.0f) << "the last attempt is kept";
    EXPECT_GT(result.segments[0].compressionRatio, 2.4f);
    EXPECT_EQ(result.segments[0].tokens.size(), 224u) << "sample length";

    options.compressionRatioThreshold.reset();
    const auto kept = transcribe(model, twoSeconds(), options);
    EXPECT_EQ(kept[0].timings.fallbackCount, 0);
    EXPECT_FLOAT_EQ(kept[0].segments[0].temperature, 0.0f);
}

TEST(Decoding, aHigherTemperatureThatEndsTheTextStopsTheFallback) {
    // Greedy never ends the text; sampling at 0.2 ends it at once, and an empty text is kept
    // (nothing repeats in it), though as no segment, since it says nothing.
    const auto model = constantLogitsModel({{wordId(" dog"), 10.0f}, {english().endOfText, 9.9f}});
    TranscribeOptions options;
    options.timestamps = false;
    const auto results = transcribe(model, twoSeconds(), options);
    EXPECT_EQ(results[0].timings.fallbackCount, 1);
    EXPECT_TRUE(results[0].segments.empty());
}

TEST(Decoding, lowLogProbabilitiesFallBackUnderEitherThreshold) {
    // Five equally likely tokens: each choice has log-probability ln(1/5) = -1.61.
    std::map<Token, float> flat;
    for (const char* word : {" ab", " cd", " ef", " gh", " ij"})
        flat[wordId(word)] = 0.0f;
    const auto model = constantLogitsModel(flat);
    struct Case {
        const char* name;
        std::optional<double> average, first;
        std::int64_t fallbacks;
    };
    const Case cases[] = {
        {"average below -1", -1.0, std::nullopt, 5},
        {"first token below -1.5", std::nullopt, -1.5, 5},
        {"first token above -2", std::nullopt, -2.0, 0},
        {"no thresholds", std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TranscribeOptions options = withoutThresholds();
        options.timestamps = false;
        options.sampleLength = 8;
        options.logProbabilityThreshold = c.average;
        options.firstTokenLogProbabilityThreshold = c.first;
        const auto results = transcribe(model, twoSeconds(), options);
        EXPECT_EQ(results[0].timings.fallbackCount, c.fallbacks);
        ASSERT_EQ(results[0].segments.size(), 1u);
        // Whisper divides the sum by the token count plus one (the end of text it did not reach).
        EXPECT_NEAR(results[0].segments[0].averageLogProbability, 8 * std::log(0.2) / 9, 0.01);
    }
}

TEST(Decoding, aWindowThatIsSilenceGivesNoSegments) {
    std::map<Token, float> logits{{english().noSpeech, 12.0f}};
    for (const char* word : {" ab", " cd", " ef", " gh", " ij"})
        logits[wordId(word)] = 0.0f;
    const auto silent = constantLogitsModel(logits);
    TranscribeOptions options;
    options.timestamps = false;
    options.sampleLength = 8;
    const auto results = transcribe(silent, twoSeconds(), options);
    EXPECT_TRUE(results[0].segments.empty());
    EXPECT_EQ(results[0].text, "");
    EXPECT_EQ(results[0].timings.fallbackCount, 0) << "silence is not decoded again";

    options.noSpeechThreshold.reset();
    EXPECT_EQ(transcribe(silent, twoSeconds(), options)[0].segments.size(), 1u);

    // A confident decode is kept whatever the no-speech probability says.
    const auto confident = constantLogitsModel({{english().noSpeech, 12.0f}, {wordId(" ab"), 0.0f}});
    options.noSpeechThreshold = 0.6;
    const auto kept = transcribe(confident, twoSeconds(), options);
    ASSERT_EQ(kept[0].segments.size(), 1u);
    EXPECT_GT(kept[0].segments[0].noSpeechProbability, 0.99f);
}

// Logits that make Whisper's timestamp rules produce "<|1.00|> dog<|2.50|>" and then an
// unfinished segment, so that each window ends at 2.5 s after its start.
std::shared_ptr<const Model> timestampModel(const std::map<Token, float>& extra = {}) {
    std::map<Token, float> logits{
        {timestamp(1.0), 6.0f}, {timestamp(2.5), 5.5f}, {wordId(" dog"), 5.0f}, {english().endOfText, 4.0f}};
    for (const auto& [token, value] : extra)
        logits[token] = value;
    return constantLogitsModel(logits);
}

TEST(Decoding, timestampsMakeSegmentsAndMoveTheWindow) {
    const std::vector<float> samples = toneSamples(10.0);
    TranscribeOptions options = withoutThresholds();
    options.sampleLength = 8;
    std::vector<std::vector<Segment>> batches;
    std::set<std::thread::id> threads;
    options.onSegments = [&](std::span<const Segment> segments) {
        batches.emplace_back(segments.begin(), segments.end());
        threads.insert(std::this_thread::get_id());
    };
    const auto results = transcribe(timestampModel(), samples, options);
    ASSERT_EQ(results.size(), 1u);
    const std::vector<Segment>& segments = results[0].segments;
    ASSERT_EQ(segments.size(), 4u);
    const double starts[] = {1.0, 3.5, 6.0, 8.5};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].id, static_cast<int>(i));
        EXPECT_NEAR(segments[i].start, starts[i], 1e-9);
        EXPECT_NEAR(segments[i].end, starts[i] + 1.5, 1e-9);
        EXPECT_EQ(segments[i].tokens, (std::vector<Token>{timestamp(1.0), wordId(" dog"), timestamp(2.5)}));
    }
    EXPECT_EQ(segments[0].text, "<|1.00|> dog<|2.50|>");
    EXPECT_EQ(results[0].timings.encoderRuns, 4);
    EXPECT_EQ(batches.size(), 4u) << "one batch of new segments per window";
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});

    options.skipSpecialTokens = true;
    options.onSegments = nullptr;
    const auto plain = transcribe(timestampModel(), samples, options);
    EXPECT_EQ(plain[0].segments[0].text, " dog");
    EXPECT_EQ(plain[0].text, " dog dog dog dog");
}

TEST(Decoding, clipTimestampsAndTheMaximumInitialTimestampLimitTheDecode) {
    const std::vector<float> samples = toneSamples(10.0);
    TranscribeOptions options = withoutThresholds();
    options.sampleLength = 8;
    options.clipTimestamps = {5.0, 7.5};
    const auto clipped = transcribe(timestampModel(), samples, options);
    ASSERT_EQ(clipped[0].segments.size(), 1u);
    EXPECT_NEAR(clipped[0].segments[0].start, 6.0, 1e-9);
    EXPECT_NEAR(clipped[0].segments[0].end, 7.5, 1e-9);

    // A first timestamp after 0.6 s is not allowed: the next best one at 0.5 s is taken.
    options.clipTimestamps.clear();
    options.maxInitialTimestamp = 0.6;
    const auto early = transcribe(timestampModel({{timestamp(0.5), 0.0f}}), toneSamples(2.0), options);
    ASSERT_FALSE(early[0].segments.empty());
    EXPECT_NEAR(early[0].segments[0].start, 0.5, 1e-9);
}

TEST(Decoding, aSegmentInTheLastSecondOfAFullWindowIsLeftToTheNext) {
    // "<|10.00|> dog<|29.50|><|29.50|> dog<|30.00|>": the second segment starts 0.5 s before
    // the window's end.
    const auto model = constantLogitsModel({{timestamp(10.0), 6.0f},
                                            {timestamp(29.5), 5.5f},
                                            {timestamp(30.0), 5.4f},
                                            {wordId(" dog"), 5.0f},
                                            {english().endOfText, 4.0f}});
    const std::vector<float> samples = toneSamples(45.0);
    TranscribeOptions options = withoutThresholds();
    options.sampleLength = 8;
    const auto clipped = transcribe(model, samples, options);
    ASSERT_GE(clipped[0].segments.size(), 2u);
    EXPECT_NEAR(clipped[0].segments[0].start, 10.0, 1e-9);
    EXPECT_NEAR(clipped[0].segments[1].start, 39.5, 1e-9) << "the next window starts at 29.5 s";

    options.windowClipTime = 0.0;
    const auto kept = transcribe(model, samples, options);
    ASSERT_GE(kept[0].segments.size(), 2u);
    EXPECT_NEAR(kept[0].segments[1].start, 29.5, 1e-9);
    EXPECT_NEAR(kept[0].segments[1].end, 30.0, 1e-9);
}

TEST(Decoding, noSegmentStartsOrEndsAfterTheAudioOfItsWindow) {
    // Each window reads "<|10.00|> dog<|29.50|><|29.50|> dog<|30.00|>" against a full 30 s
    // window, whatever audio the last one holds.
    const auto model = constantLogitsModel({{timestamp(10.0), 6.0f},
                                            {timestamp(29.5), 5.5f},
                                            {timestamp(30.0), 5.4f},
                                            {wordId(" dog"), 5.0f},
                                            {english().endOfText, 4.0f}});
    // A window too short for its timestamps clamps them to its end: those segments hold no time
    // and are left out, so the last one kept may end before the audio does.
    struct Case {
        double seconds;
        double windowClipTime;
        double lastEnd;
    };
    const Case cases[] = {{45.0, 1.0, 45.0}, {45.0, 0.0, 45.0}, {31.0, 0.0, 30.0}, {12.0, 0.0, 12.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, clip " << c.windowClipTime);
        TranscribeOptions options = withoutThresholds();
        options.sampleLength = 8;
        options.windowClipTime = c.windowClipTime;
        const auto results = transcribe(model, toneSamples(c.seconds), options);
        ASSERT_EQ(results.size(), 1u);
        ASSERT_FALSE(results[0].segments.empty());
        for (const Segment& segment : results[0].segments) {
            EXPECT_LE(segment.start, c.seconds + 1e-9);
            EXPECT_LE(segment.end, c.seconds + 1e-9);
            EXPECT_LT(segment.start, segment.end);
            EXPECT_FALSE(segment.tokens.empty());
            EXPECT_FALSE(segment.text.empty());
        }
        EXPECT_NEAR(results[0].segments.back().end, c.lastEnd, 1e-9);
    }
}

TEST(Decoding, suppressionAndTopKSampling) {
    TranscribeOptions options = withoutThresholds();
    options.timestamps = false;
    options.sampleLength = 4;

    // A blank would win the first step: the text would be empty, and the window gives no segment.
    const Token blank = wordId(" ");
    const auto blankFirst = constantLogitsModel({{blank, 10.0f}, {wordId(" dog"), 5.0f}});
    options.sampleLength = 1;
    auto segments = transcribe(blankFirst, twoSeconds(), options)[0].segments;
    EXPECT_TRUE(segments.empty());
    options.suppressBlank = true;
    segments = transcribe(blankFirst, twoSeconds(), options)[0].segments;
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].tokens, std::vector<Token>{wordId(" dog")});
    options.suppressBlank = false;

    const auto catFirst = constantLogitsModel({{wordId(" cat"), 10.0f}, {wordId(" dog"), 5.0f}});
    options.sampleLength = 4;
    options.suppressTokens = {wordId(" cat")};
    segments = transcribe(catFirst, twoSeconds(), options)[0].segments;
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].tokens, (std::vector<Token>(4, wordId(" dog"))));
    options.suppressTokens.clear();

    // Above temperature 0 only the five most likely tokens are drawn.
    std::map<Token, float> six;
    const char* words[] = {" ab", " cd", " ef", " gh", " ij", " kl"};
    for (int i = 0; i < 6; ++i)
        six[wordId(words[i])] = 5.0f - 0.1f * static_cast<float>(i);
    options.temperature = 1.0f;
    options.temperatureFallbackCount = 0;
    options.sampleLength = 60;
    segments = transcribe(constantLogitsModel(six), twoSeconds(), options)[0].segments;
    ASSERT_EQ(segments.size(), 1u);
    const std::vector<Token>& sampled = segments[0].tokens;
    const std::set<Token> drawn(sampled.begin(), sampled.end());
    EXPECT_FALSE(drawn.contains(wordId(" kl")));
    EXPECT_GE(drawn.size(), 4u);
}

TEST(Decoding, aLongPromptIsCutToHalfTheTextContextAndTheDecodeStopsWhenTheContextIsFull) {
    const auto model = constantLogitsModel({{wordId(" dog"), 10.0f}});
    TranscribeOptions options = withoutThresholds();
    options.timestamps = false;
    options.promptTokens.assign(1000, wordId(" cat"));
    options.sampleLength = 224;
    Decoder decoder(model, {.threads = testThreads});
    const auto results = decoder.transcribe(twoSeconds(), options);
    // <|startofprev|>, 223 prompt tokens, <|startoftranscript|> and <|notimestamps|> leave room
    // for 222 tokens in the 448 of the context; the 223rd is sampled but never run.
    EXPECT_EQ(decoder.decodedLength(), 448);
    EXPECT_EQ(results[0].segments[0].tokens.size(), 223u);

    // A prefix as long as the prompt still leaves room to sample.
    options.prefixTokens.assign(300, wordId(" cow"));
    const auto prefixed = decoder.transcribe(twoSeconds(), options);
    ASSERT_EQ(prefixed[0].segments.size(), 1u);
    // 226 start tokens and 221 of the prefix leave one place: one token runs, a second is sampled.
    EXPECT_EQ(prefixed[0].segments[0].tokens.size(), 2u);
    EXPECT_EQ(decoder.decodedLength(), 448);
}

TEST(Decoding, emptyAudioAndBadOptions) {
    const auto model = timestampModel();
    const auto results = transcribe(model, {}, TranscribeOptions{});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].segments.empty());
    EXPECT_EQ(results[0].text, "");
    EXPECT_EQ(results[0].timings.encoderRuns, 0);

    Decoder decoder(model, {.threads = testThreads});
    for (auto change : std::initializer_list<void (*)(TranscribeOptions&)>{
             [](TranscribeOptions& o) { o.sampleLength = 0; }, [](TranscribeOptions& o) { o.topK = 0; },
             [](TranscribeOptions& o) { o.temperature = -1.0f; }}) {
        TranscribeOptions options;
        change(options);
        try {
            decoder.transcribe(twoSeconds(), options);
            ADD_FAILURE() << "bad options were accepted";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.errorCase(), DecodeError::Case::badOptions);
        }
    }
}

// Tone bursts with silences between them at 12-13 s, 27-28.5 s and 50-51 s.
std::vector<float> speechWithPauses() {
    std::vector<float> samples = toneSamples(70.0);
    for (const auto& [from, to] : {std::pair{12.0, 13.0}, {27.0, 28.5}, {50.0, 51.0}}) {
        std::fill(samples.begin() + static_cast<long>(from * sampleRate),
                  samples.begin() + static_cast<long>(to * sampleRate), 0.0f);
    }
    return samples;
}

TEST(VoiceActivity, cutsLongAudioInTheLongestSilenceOfEachChunksSecondHalf) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<std::pair<double, double>> chunks;
    };
    const Case cases[] = {
        {"pauses", speechWithPauses(), {{0.0, 27.75}, {27.75, 50.5}, {50.5, 70.0}}},
        {"short audio", toneSamples(29.0), {{0.0, 29.0}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AudioChunk> chunks = voiceActivityChunks(c.samples);
        ASSERT_EQ(chunks.size(), c.chunks.size());
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(chunks[i].start) / sampleRate, c.chunks[i].first, 0.011);
            EXPECT_NEAR(static_cast<double>(chunks[i].end) / sampleRate, c.chunks[i].second, 0.011);
        }
    }
    // Without any silence the cut goes to the quietest moment, and no chunk passes 30 s.
    const std::vector<float> steady = toneSamples(100.0);
    const std::vector<AudioChunk> chunks = voiceActivityChunks(steady);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().start, 0u);
    EXPECT_EQ(chunks.back().end, steady.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LE(chunks[i].end - chunks[i].start, static_cast<std::size_t>(windowSamples));
        if (i > 0) {
            EXPECT_EQ(chunks[i].start, chunks[i - 1].end);
        }
    }
}

TEST(Decoding, voiceActivityChunkingDecodesEachChunkOnItsOwnClock) {
    TranscribeOptions options = withoutThresholds();
    options.sampleLength = 8;
    options.chunking = Chunking::voiceActivity;
    options.clipTimestamps = {};
    const auto results = transcribe(timestampModel(), speechWithPauses(), options);
    ASSERT_EQ(results.size(), 3u);
    const double starts[] = {0.0, 27.75, 50.5};
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(results[i].start, starts[i], 0.011);
        ASSERT_FALSE(results[i].segments.empty());
        EXPECT_NEAR(results[i].segments[0].start, starts[i] + 1.0, 0.011) << "times are from the start of all samples";
        EXPECT_LE(results[i].duration, 30.0);
        EXPECT_GE(results[i].timings.fullPipeline, results[i].timings.encoding + results[i].timings.decoding);
    }
}

// Audio handed out in buffers of `size` samples, counting the passes asked for.
struct BufferedAudio {
    std::span<const float> samples;
    std::size_t size;
    int passes = 0;

    AudioPass pass() {
        return [this](const std::function<bool(std::span<const float>)>& onBuffer) {
            ++passes;
            for (std::size_t at = 0; at < samples.size(); at += size) {
                if (!onBuffer(samples.subspan(at, std::min(size, samples.size() - at)))) return;
            }
        };
    }
};

TEST(VoiceActivity, loudnessGatheredBufferByBufferCutsWhereTheWholeAudioDoes) {
    const std::vector<float> samples = speechWithPauses();
    const std::vector<AudioChunk> whole = voiceActivityChunks(samples);
    ASSERT_EQ(whole.size(), 3u);
    for (const std::size_t size : {std::size_t{1}, std::size_t{159}, std::size_t{160}, std::size_t{161},
                                   std::size_t{48001}, samples.size()}) {
        SCOPED_TRACE(size);
        FrameLoudness loudness;
        BufferedAudio audio{samples, size};
        audio.pass()([&](std::span<const float> buffer) {
            loudness.add(buffer);
            return true;
        });
        EXPECT_EQ(loudness.sampleCount(), samples.size());
        const std::vector<AudioChunk> gathered = voiceActivityChunks(loudness);
        ASSERT_EQ(gathered.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(gathered[i].start, whole[i].start);
            EXPECT_EQ(gathered[i].end, whole[i].end);
        }
    }
}

TEST(Decoding, audioReadInPassesDecodesAsTheWholeSamplesDo) {
    // Random weights, so that what is decoded depends on the audio each chunk is given.
    const std::vector<std::byte> file = writeModelFile(tinyModel());
    const auto model = Model::fromBytes(file);
    TranscribeOptions options = withoutThresholds();
    options.sampleLength = 6;
    options.temperatureFallbackCount = 0;
    options.chunking = Chunking::voiceActivity;
    const std::vector<float> samples = speechWithPauses();
    const auto expected = transcribe(model, samples, options);
    ASSERT_EQ(expected.size(), 3u);
    std::size_t tokens = 0;
    for (const auto& result : expected)
        tokens += result.text.size();
    ASSERT_GT(tokens, 0u) << "the model says something to compare";

    Decoder decoder(model, {.threads = testThreads});
    for (const std::size_t size : {std::size_t{1000}, std::size_t{160 * 301}, samples.size()}) {
        SCOPED_TRACE(size);
        BufferedAudio audio{samples, size};
        const auto results = decoder.transcribe(audio.pass(), options);
        EXPECT_EQ(audio.passes, 2) << "one pass to chunk, one to decode";
        ASSERT_EQ(results.size(), expected.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(results[i].start, expected[i].start);
            EXPECT_EQ(results[i].duration, expected[i].duration);
            EXPECT_EQ(results[i].text, expected[i].text);
            ASSERT_EQ(results[i].segments.size(), expected[i].segments.size());
            for (std::size_t j = 0; j < results[i].segments.size(); ++j) {
                EXPECT_EQ(results[i].segments[j].start, expected[i].segments[j].start);
                EXPECT_EQ(results[i].segments[j].end, expected[i].segments[j].end);
                EXPECT_EQ(results[i].segments[j].tokens, expected[i].segments[j].tokens);
            }
        }
    }

    // Audio that comes up shorter on the second pass ends with the chunk it reached.
    int pass = 0;
    const AudioPass shrinking = [&](const std::function<bool(std::span<const float>)>& onBuffer) {
        const std::span<const float> all(samples);
        onBuffer(++pass == 1 ? all : all.first(samples.size() / 2));
    };
    const auto cut = decoder.transcribe(shrinking, options);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].start, expected[1].start);
    EXPECT_EQ(cut[1].duration, static_cast<double>(samples.size() / 2) / sampleRate - expected[1].start);
    // Nothing at all to read is one empty result, as for empty samples.
    const auto none = decoder.transcribe([](const auto&) {}, options);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].segments.empty());
}

TEST(Decoding, languageDetectionScoresTheLanguageTokens) {
    // The large-v3 layout: <|de|> and <|fr|> lead, everything else is far behind.
    const Tokenizer layout(syntheticVocabulary(50257), 51866);
    const Token german = *layout.languageToken("de");
    const Token french = *layout.languageToken("fr");
    const auto model = constantLogitsModel({{german, 5.0f}, {french, 4.0f}, {wordId(" dog"), 1.0f}}, 51866);
    Decoder decoder(model, {.threads = testThreads});
    const auto ranked = decoder.detectLanguage(toneSamples(3.0));
    ASSERT_EQ(ranked.size(), 100u);
    EXPECT_EQ(ranked[0].code, "de");
    EXPECT_EQ(ranked[1].code, "fr");
    EXPECT_NEAR(ranked[0].probability, 1.0 / (1.0 + std::exp(-1.0)), 1e-5);

    TranscribeOptions options = withoutThresholds();
    options.timestamps = false;
    options.sampleLength = 2;
    options.detectLanguage = true;
    EXPECT_EQ(decoder.transcribe(toneSamples(3.0), options)[0].language, "de");
    options.detectLanguage = false;
    EXPECT_EQ(decoder.transcribe(toneSamples(3.0), options)[0].language, "en") << "the default language";
    options.language = "fr";
    EXPECT_EQ(decoder.transcribe(toneSamples(3.0), options)[0].language, "fr");
    // Without the prefilled start tokens the model names the language.
    options.language.reset();
    options.prefillPrompt = false;
    EXPECT_EQ(decoder.transcribe(toneSamples(3.0), options)[0].language, "de");

    options.language = "xx";
    try {
        decoder.transcribe(toneSamples(3.0), options);
        ADD_FAILURE() << "an unknown language was accepted";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.errorCase(), DecodeError::Case::unknownLanguage);
    }

    Decoder english(constantLogitsModel({{wordId(" dog"), 1.0f}}), {.threads = testThreads});
    try {
        english.detectLanguage(toneSamples(1.0));
        ADD_FAILURE() << "an English-only model detected a language";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.errorCase(), DecodeError::Case::englishOnlyModel);
    }
}

TEST(CompressionRatio, agreesWithZlib) {
    // Ratios that Python's zlib.compress (the default level) gives for these texts, to four places.
    const struct {
        std::string text;
        double zlib;
    } cases[] = {
        {"Hello world.", 0.6},
        {"The quick brown fox jumps over the lazy dog.", 0.8627},
        {[] {
             std::string s;
             for (int i = 0; i < 50; ++i)
                 s += " hello";
             return s;
         }(),
         16.6667},
        {[] {
             std::string s;
             for (int i = 0; i < 30; ++i)
                 s += "the the the ";
             return s;
         }(),
         22.5},
        {"And so my fellow Americans, ask not what your country can do for you, ask what you can do for your "
         "country. We choose to go to the moon in this decade and do the other things, not because they are easy, "
         "but because they are hard.",
         1.6357},
        {std::string(300, 'a'), 23.0769},
        {"Thank you. Thank you. Thank you. Thank you. Thank you. Thank you. Thank you. Thank you.", 3.9545},
        {"Es war einmal ein kleines Mädchen, das hatte eine rote Kappe. Ça va très bien, merci beaucoup!", 1.0319},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        EXPECT_NEAR(compressionRatio(c.text), c.zlib, 1e-4);
    }
    EXPECT_EQ(compressionRatio(""), 0.0);
}

} // namespace
} // namespace tovrin::whisper::test
