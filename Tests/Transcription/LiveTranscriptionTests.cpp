#include "OrvelCore/Transcription/LiveTranscription.hpp"

#include "Platform/Linux/UnavailableLiveSpeechEngine.hpp"
#include "Support/FakeLiveSpeechEngine.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

using Segments = LiveTranscription::Segments;

class LiveTranscriptionTest : public TranscriberFixture {
protected:
    LiveTranscriptionTest() {
        // Each decode answers one segment over its voiced audio, in window times.
        engine.model->onTranscribe = [this](std::span<const float> samples, const SpeechDecodingOptions&) {
            SpeechResult result;
            const double seconds = static_cast<double>(samples.size()) / 16000;
            result.segments = {{0.5, seconds - 3.0, "window " + std::to_string(++decoded)}};
            return std::vector<SpeechResult>{result};
        };
    }

    std::shared_ptr<LiveTranscription> makeLive(LiveTranscription::Engine liveEngine) {
        return LiveTranscription::make({.mainQueue = queue, .speech = speechEngine, .resamplers = nullptr},
                                       std::move(liveEngine), [this](Segments segments) {
                                           for (auto& segment : segments)
                                               delivered.push_back(std::move(segment));
                                       });
    }
    std::shared_ptr<LiveTranscription> makeWhisperLive() {
        return makeLive(LiveTranscription::WhisperEngine{makeTranscriber("whisper-base.en"), {}});
    }
    // Finishes, moving virtual time on while the loop or the stream still has passes to make.
    Result<RecordingTranscript> finish(LiveTranscription& live) {
        Outcome<RecordingTranscript> outcome;
        live.finish(outcome.completion());
        for (int step = 0; step < 2000 && !outcome.result; ++step) {
            queue.advanceBy(std::chrono::milliseconds(500));
            if (!outcome.result) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        queue.runPending();
        EXPECT_TRUE(outcome.result) << "finish did not complete";
        return outcome.result
                   ? std::move(*outcome.result)
                   : Result<RecordingTranscript>::failure(std::make_exception_ptr(std::runtime_error("no result")));
    }

    FakeLiveSpeechEngine speechEngine;
    Segments delivered;
    int decoded = 0;
};

TEST_F(LiveTranscriptionTest, finishing_without_a_start_returns_at_once) {
    auto live = makeWhisperLive();
    const auto transcript = finish(*live).value();
    EXPECT_EQ(transcript.language, std::nullopt);
    EXPECT_TRUE(transcript.segments.empty());
    EXPECT_EQ(live->engineName(), "whisper-base.en");
    EXPECT_TRUE(live->usesWhisper());
}

TEST_F(LiveTranscriptionTest, windows_are_decoded_as_audio_arrives_and_finished_after_the_stop) {
    auto live = makeWhisperLive();
    live->start();
    live->add(speech(24, 0, 24), 0.0, 0);
    queue.runPending();
    queue.advanceBy(std::chrono::seconds(1));
    EXPECT_EQ(live->windows(), 0) << "24 s is not enough for a window";
    live->add(speech(2, 0, 2), 24.0, 0);
    queue.advanceBy(std::chrono::milliseconds(500));
    waitFor([&] { return live->windows() == 1; });
    queue.runPending();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], (RecordingTranscript::Segment{0.5, 23.0, "window 1", std::nullopt}));
    EXPECT_EQ(live->language(), "en");
    EXPECT_EQ(engine.model->decodes().at(0).sampleCount, 26u * 16000) << "the window reaches the available audio";

    live->add(speech(4, 0, 4), 26.0, 0);
    live->stop();
    const auto transcript = finish(*live).value();
    EXPECT_EQ(transcript.language, "en");
    ASSERT_EQ(transcript.segments.size(), 2u);
    EXPECT_EQ(transcript.segments[1].text, "window 2");
    EXPECT_EQ(live->windows(), 2);
    const auto decodes = engine.model->decodes();
    EXPECT_EQ(decodes.back().sampleCount, 8u * 16000) << "the final window from the committed end less the overlap";
    EXPECT_GE(live->decodeSeconds(), 0.0);
}

TEST_F(LiveTranscriptionTest, silent_windows_are_not_decoded_but_move_the_committed_end) {
    auto live = makeWhisperLive();
    live->start();
    live->add(std::vector<float>(25 * 16000, 0.0f), 0.0, 0);
    queue.runPending();
    EXPECT_EQ(live->windows(), 0);
    EXPECT_DOUBLE_EQ(live->committedEnd(), 23.0) << "the window's end less the holdback";
    live->stop();
    live->add(std::vector<float>(16000, 0.0f), 25.0, 0);
    EXPECT_TRUE(finish(*live).value().segments.empty());
    EXPECT_DOUBLE_EQ(live->committedEnd(), 26.0) << "a final window moves it to its end";
    EXPECT_TRUE(engine.model->decodes().empty());
}

TEST_F(LiveTranscriptionTest, a_failed_window_ends_the_loop_and_the_transcript) {
    auto live = makeWhisperLive();
    live->start();
    live->add(speech(25, 0, 25), 0.0, 0);
    queue.runPending();
    waitFor([&] { return live->windows() == 1; });
    queue.runPending();
    engine.model->onTranscribe = [](std::span<const float>, const SpeechDecodingOptions&) -> std::vector<SpeechResult> {
        throw std::runtime_error("decoder exploded");
    };
    live->add(speech(25, 0, 25), 25.0, 0);
    queue.advanceBy(std::chrono::milliseconds(500));
    waitFor([&] { return live->windows() == 2; });
    queue.runPending();
    EXPECT_TRUE(
        log.contains("warning: live transcription stopped: decoder exploded; the file will be transcribed instead"));
    EXPECT_EQ(live->segments().size(), 1u) << "committed segments stay";
    live->add(speech(5, 0, 5), 50.0, 0);
    EXPECT_DOUBLE_EQ(live->timeline().duration(), 50.0) << "no audio after a failure";
    auto result = finish(*live);
    EXPECT_THROW(result.value(), std::runtime_error);
}

TEST_F(LiveTranscriptionTest, cancelling_ends_quietly) {
    auto live = makeWhisperLive();
    live->start();
    live->add(speech(3, 0, 3), 0.0, 0);
    queue.runPending();
    live->cancel();
    live->add(speech(3, 0, 3), 3.0, 0);
    EXPECT_DOUBLE_EQ(live->timeline().read(0, 3)[100], 0.0f) << "the held audio is freed";
    auto result = finish(*live);
    try {
        result.value();
        FAIL();
    } catch (const LiveError& error) {
        EXPECT_EQ(error.errorCase(), LiveError::Case::cancelled);
    }
    EXPECT_FALSE(log.contains("live transcription stopped"));
}

// Cancelled before the loop's first pass, while a window is decoded, or while the language of
// the first window is chosen: finishing ends with the cancellation, nothing of the work under
// way is committed or delivered, and no further decode starts.
TEST_F(LiveTranscriptionTest, cancelling_takes_nothing_from_work_under_way) {
    enum class When { beforeTheFirstPass, decodingTheWindow, waitingForTheLanguage };
    for (const When when : {When::beforeTheFirstPass, When::decodingTheWindow, When::waitingForTheLanguage}) {
        SCOPED_TRACE(static_cast<int>(when));
        delivered.clear();
        const auto gate = std::make_shared<TestGate>();
        engine.model = std::make_shared<FakeSpeechModel>();
        engine.model->decodeGate = gate;
        const auto transcriber = makeTranscriber("whisper-base.en");
        Outcome<Transcript> dictation;
        if (when == When::waitingForTheLanguage) {
            // A dictation holds the decode gate, so the live loop's language choice queues behind it.
            transcriber->transcribe(speech(2, 0, 2), {}, dictation.completion());
            waitFor([&] { return engine.model->running() == 1; });
        }
        auto live = makeLive(LiveTranscription::WhisperEngine{transcriber, {}});
        live->start();
        live->add(speech(25, 0, 25), 0.0, 0);
        if (when != When::beforeTheFirstPass) queue.runPending();
        if (when == When::decodingTheWindow) waitFor([&] { return engine.model->running() == 1; });
        live->cancel();
        Outcome<RecordingTranscript> finished;
        live->finish(finished.completion());
        gate->open();
        const auto result = await(finished);
        EXPECT_THROW(result.value(), LiveError);
        EXPECT_TRUE(delivered.empty());
        EXPECT_TRUE(live->segments().empty());
        EXPECT_EQ(live->windows(), 0);
        if (when == When::waitingForTheLanguage) {
            EXPECT_TRUE(await(dictation).ok());
            EXPECT_EQ(engine.model->decodes().size(), 1u) << "no window is decoded after the cancel";
        } else {
            EXPECT_EQ(engine.model->decodes().size(), when == When::decodingTheWindow ? 1u : 0u);
        }
        EXPECT_FALSE(log.contains("live transcription stopped"));
        // The next case makes a transcriber of its own over the same model folder: this one's
        // warm-up, which may still be fetching the model, ends first so the two never fetch at once.
        settleBackgroundWork(queue);
    }
}

TEST_F(LiveTranscriptionTest, eager_mode_shortens_the_step) {
    auto live = makeWhisperLive();
    EXPECT_FALSE(live->eager());
    live->setEager(true);
    EXPECT_TRUE(live->eager());
    live->start();
    live->add(speech(10, 0, 10), 0.0, 0);
    queue.runPending();
    waitFor([&] { return live->windows() == 1; });
    live->setEager(false);
    EXPECT_FALSE(live->eager());
    live->cancel();
}

TEST_F(LiveTranscriptionTest, the_platform_engine_is_unavailable_on_linux) {
    UnavailableLiveSpeechEngine unavailable;
    auto live = LiveTranscription::make({.mainQueue = queue, .speech = unavailable, .resamplers = nullptr},
                                        LiveTranscription::AppleEngine{"en-US"});
    EXPECT_EQ(live->engineName(), "apple-speech (en-US)");
    live->start();
    EXPECT_TRUE(log.contains("warning: live transcription stopped: "));
    EXPECT_TRUE(log.contains("; the file will be transcribed instead"));
    auto result = finish(*live);
    try {
        result.value();
        FAIL();
    } catch (const LiveError& error) {
        EXPECT_EQ(error.errorCase(), LiveError::Case::engineFailed);
    }
}

TEST_F(LiveTranscriptionTest, the_platform_engine_commits_final_results) {
    auto live = makeLive(LiveTranscription::AppleEngine{"en-US"});
    live->start();
    waitFor([&] { return speechEngine.started(); });
    queue.runPending();
    speechEngine.deliver({true, "hello there", 1.0, 1.5});
    EXPECT_EQ(live->language(), "en");
    EXPECT_EQ(live->segments(), (Segments{{1.0, 2.5, "hello there", std::nullopt}}));
    EXPECT_EQ(delivered.size(), 1u);
    live->stop();
    live->stop();
    EXPECT_EQ(finish(*live).value().segments.size(), 1u);
}

} // namespace
} // namespace tovrin
