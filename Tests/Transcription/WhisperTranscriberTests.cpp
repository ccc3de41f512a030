#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

using WhisperTranscriberTest = TranscriberFixture;

TEST_F(WhisperTranscriberTest, decodes_run_one_at_a_time_in_the_order_they_came) {
    auto transcriber = makeTranscriber("whisper-base.en");
    Outcome<void> warm;
    transcriber->warmUp({}, warm.completion());
    ASSERT_TRUE(await(warm).ok());

    engine.model->decodeGate = std::make_shared<TestGate>();
    std::vector<int> finished;
    for (int index = 0; index < 3; ++index) {
        transcriber->transcribe(speech(2, 0.5, 0.6 + 0.1 * index), {}, [&finished, index](Result<Transcript> result) {
            EXPECT_TRUE(result.ok());
            finished.push_back(index);
        });
    }
    waitFor([&] { return engine.model->decodes().size() == 1; });
    EXPECT_EQ(engine.model->running(), 1) << "the second waits while the first decodes";
    engine.model->decodeGate->open();
    queue.runUntil([&] { return finished.size() == 3; });

    EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
    const auto decodes = engine.model->decodes();
    ASSERT_EQ(decodes.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // Speech of 0.1 × (index + 1) s, widened by 0.25 s and 0.35 s and framed by 0.3 s on each side.
        EXPECT_EQ(decodes[index].sampleCount, 4000u + 1600u * (index + 1) + 5600u + 9600u);
    }
    EXPECT_EQ(engine.model->mostRunningAtOnce(), 1);
}

TEST_F(WhisperTranscriberTest, a_first_decode_loads_inside_the_gate_and_the_next_waits_for_both) {
    auto transcriber = makeTranscriber("whisper-base.en");
    engine.loadGate = std::make_shared<TestGate>();
    Outcome<Transcript> first;
    Outcome<Transcript> second;
    transcriber->transcribe(speech(1, 0, 1), {}, first.completion());
    transcriber->transcribe(speech(1, 0, 1), {}, second.completion());
    waitFor([&] { return engine.isLoading(); });
    EXPECT_TRUE(engine.model->decodes().empty());
    EXPECT_FALSE(transcriber->isLoaded());

    engine.loadGate->open();
    EXPECT_TRUE(await(first).ok());
    EXPECT_TRUE(await(second).ok());
    EXPECT_EQ(engine.loadCount(), 1);
    EXPECT_EQ(engine.model->decodes().size(), 2u);
    EXPECT_TRUE(transcriber->isLoaded());
    EXPECT_TRUE(log.contains("loading whisper-base.en..."));
    EXPECT_TRUE(log.contains("✓ whisper-base.en ready"));
    ASSERT_EQ(engine.loadedFiles().size(), 1u);
    EXPECT_EQ(engine.loadedFiles().front().filename(), "ggml-base.en.bin");
}

TEST_F(WhisperTranscriberTest, warm_ups_during_one_load_share_it_and_its_error) {
    auto transcriber = makeTranscriber("whisper-small");
    engine.loadGate = std::make_shared<TestGate>();
    engine.onLoad = [] { throw std::runtime_error("the model file is broken"); };
    std::vector<double> progress;
    std::mutex progressMutex;
    Outcome<void> first;
    Outcome<void> second;
    transcriber->warmUp(
        [&](double fraction) {
            std::lock_guard lock(progressMutex);
            progress.push_back(fraction);
        },
        first.completion());
    transcriber->warmUp({}, second.completion());
    engine.loadGate->open();

    auto firstResult = await(first);
    auto secondResult = await(second);
    EXPECT_THROW(firstResult.value(), std::runtime_error);
    EXPECT_THROW(secondResult.value(), std::runtime_error);
    EXPECT_EQ(engine.loadCount(), 1);
    {
        std::lock_guard lock(progressMutex);
        ASSERT_FALSE(progress.empty()) << "the first caller sees the download's progress";
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }

    engine.onLoad = nullptr;
    Outcome<void> again;
    transcriber->warmUp({}, again.completion());
    EXPECT_TRUE(await(again).ok()) << "a failed load leaves nothing behind";
    EXPECT_EQ(engine.loadCount(), 2);
    EXPECT_EQ(hub.fileRequestCount(), 1) << "the downloaded file is kept";
}

TEST_F(WhisperTranscriberTest, unload_during_a_load_retires_the_transcriber) {
    auto transcriber = makeTranscriber("whisper-base.en");
    engine.loadGate = std::make_shared<TestGate>();
    Outcome<void> warm;
    transcriber->warmUp({}, warm.completion());
    waitFor([&] { return engine.isLoading(); });
    transcriber->unload();
    engine.loadGate->open();
    EXPECT_TRUE(await(warm).ok()) << "the load ends without an error";
    EXPECT_FALSE(transcriber->isLoaded());
    EXPECT_FALSE(log.contains("✓ whisper-base.en ready"));

    auto result = transcribe(*transcriber, speech(1, 0, 1));
    try {
        result.value();
        FAIL() << "a retired transcriber does not decode";
    } catch (const TranscriberError& error) {
        EXPECT_EQ(error.errorCase(), TranscriberError::Case::notLoaded);
        EXPECT_STREQ(error.what(), "notLoaded");
    }
    Outcome<void> later;
    transcriber->warmUp({}, later.completion());
    EXPECT_TRUE(await(later).ok());
    EXPECT_EQ(engine.loadCount(), 1) << "it never loads again";
}

TEST_F(WhisperTranscriberTest, unload_after_a_load_frees_the_engine) {
    auto transcriber = makeTranscriber("whisper-base.en");
    ASSERT_TRUE(transcribe(*transcriber, speech(1, 0, 1)).ok());
    EXPECT_TRUE(transcriber->isLoaded());
    std::weak_ptr<SpeechModel> loaded = engine.model;
    engine.model.reset();
    Outcome<void> unloaded;
    transcriber->unload(unloaded.completion());
    EXPECT_TRUE(await(unloaded).ok());
    EXPECT_FALSE(transcriber->isLoaded());
    EXPECT_TRUE(loaded.expired());
}

TEST_F(WhisperTranscriberTest, a_model_without_engine_id_cannot_load) {
    auto model = *ModelRegistry::find("whisper-base.en");
    model.engineID.reset();
    auto transcriber = makeTranscriber(model);
    Outcome<void> warm;
    transcriber->warmUp({}, warm.completion());
    auto result = await(warm);
    EXPECT_THROW(result.value(), TranscriberError);
    auto decoded = transcribe(*transcriber, speech(1, 0, 1));
    try {
        decoded.value();
        FAIL();
    } catch (const TranscriberError& error) {
        EXPECT_EQ(error.errorCase(), TranscriberError::Case::missingEngineID);
    }
    EXPECT_EQ(engine.loadCount(), 0);
    EXPECT_FALSE(log.contains("loading whisper-base.en..."));
}

TEST_F(WhisperTranscriberTest, an_engine_error_reaches_the_caller_and_frees_the_gate) {
    auto transcriber = makeTranscriber("whisper-base.en");
    int calls = 0;
    engine.model->onTranscribe = [&](std::span<const float>,
                                     const SpeechDecodingOptions&) -> std::vector<SpeechResult> {
        if (++calls == 1) throw std::runtime_error("decoder failure");
        return {SpeechResult{.text = "fine"}};
    };
    auto failed = transcribe(*transcriber, speech(1, 0, 1));
    EXPECT_THROW(failed.value(), std::runtime_error);
    EXPECT_EQ(transcribe(*transcriber, speech(1, 0, 1)).value().text, "fine");
}

TEST_F(WhisperTranscriberTest, the_model_folder_tells_whether_a_model_is_cached) {
    const auto model = *ModelRegistry::find("whisper-small.en");
    EXPECT_FALSE(WhisperTranscriber::isCached(model, environment()));
    auto transcriber = makeTranscriber(model);
    Outcome<void> warm;
    transcriber->warmUp({}, warm.completion());
    ASSERT_TRUE(await(warm).ok());
    EXPECT_TRUE(WhisperTranscriber::isCached(model, environment()));
    EXPECT_TRUE(std::filesystem::exists(
        folder / "data/tovrin/models/ggerganov/whisper.cpp/openai_whisper-small.en/ggml-small.en.bin"));
}

} // namespace
} // namespace tovrin
