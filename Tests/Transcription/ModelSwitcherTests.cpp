#include "OrvelCore/Transcription/ModelSwitcher.hpp"

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

using Phase = ModelLoadStatus::Phase;
using State = ModelLoadStatus::State;

class FakeDictation final : public ModelSwitcher::Dictation {
public:
    bool isIdle() const override { return idle; }
    void setTranscriber(std::shared_ptr<Transcriber> replacement) override { transcriber = std::move(replacement); }

    bool idle = true;
    std::shared_ptr<Transcriber> transcriber;
};

class ModelSwitcherTest : public TranscriberFixture {
protected:
    ModelSwitcherTest() {
        active = makeTranscriber("whisper-base.en");
        switcher = std::make_unique<ModelSwitcher>(
            ModelSwitcher::Services{.mainQueue = queue,
                                    .makeTranscriber =
                                        [this](const TranscriptionModel& model) {
                                            auto transcriber = makeTranscriber(model);
                                            made.push_back(transcriber);
                                            return transcriber;
                                        },
                                    .isCached =
                                        [this](const TranscriptionModel& model) {
                                            return WhisperTranscriber::isCached(model, environment());
                                        }},
            *ModelRegistry::find("whisper-base.en"), active, status);
        dictation = std::make_shared<FakeDictation>();
        dictation->transcriber = active;
        switcher->controller = dictation;
        subscription =
            status.changed.connect([this] { texts.push_back(status.current() ? status.current()->text() : "-"); });
    }

    // Runs the main queue until the switcher has no load left.
    void settle() {
        waitFor([&] { return !switcher->isLoading() && !engine.isLoading(); });
        queue.runPending();
    }

    ModelLoadStatus status;
    std::shared_ptr<WhisperTranscriber> active;
    std::vector<std::shared_ptr<WhisperTranscriber>> made;
    std::unique_ptr<ModelSwitcher> switcher;
    std::shared_ptr<FakeDictation> dictation;
    std::vector<std::string> texts;
    Connection subscription;
};

TEST(ModelLoadStatus, state_texts) {
    struct Case {
        const char* name;
        Phase phase;
        const char* expected;
    };
    const Case cases[] = {
        {"downloading, no progress", Phase::downloading(), "Downloading Small\u2026"},
        {"downloading, progress", Phase::downloading(0.999), "Downloading Small\u2026 99%"},
        {"downloading, start", Phase::downloading(0.0), "Downloading Small\u2026 0%"},
        {"loading", Phase::loading(), "Loading Small\u2026"},
        {"failed", Phase::failed(), "Couldn’t load Small"},
        {"failed, with its reason", Phase::failed("the model hub cannot be reached"),
         "Couldn’t load Small: the model hub cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((State{"whisper-small", c.phase, "Whisper Small"}.text()), c.expected);
    }
    // The id stands in only where no name is given.
    EXPECT_EQ((State{"whisper-small", Phase::loading()}.text()), "Loading whisper-small\u2026");
    EXPECT_NE(Phase::downloading(0.5), Phase::downloading());
    EXPECT_EQ(Phase::downloading(), Phase::downloading());
}

// The model is named as the picker names it, in the interface language; the reason, given
// already in that language, is kept whole.
TEST(ModelLoadStatus, state_texts_name_the_model_as_the_picker_does) {
    struct Case {
        const char* language;
        State state;
        const char* expected;
    };
    const Case cases[] = {
        {"en", {"whisper-base.en", Phase::loading(), "Whisper Base (English)"}, "Loading Base (English)…"},
        {"es", {"whisper-base.en", Phase::loading(), "Whisper Base (English)"}, "Cargando Base (inglés)…"},
        {"es", {"whisper-base.en", Phase::failed("no se puede acceder al repositorio de modelos: x"), "Whisper Base (English)"},
         "No se pudo cargar Base (inglés): no se puede acceder al repositorio de modelos: x"},
        {"es", {"whisper-large-v3-turbo", Phase::downloading(0.5), "Whisper Large v3 Turbo"},
         "Descargando Large v3 Turbo… 50%"},
        {"es", {"mine", Phase::loading(), "My English (English) model"}, "Cargando My English (English) model…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        useInterfaceLanguage(c.language);
        EXPECT_EQ(c.state.text(), c.expected);
    }
    useInterfaceLanguage("en");
}

// A pill's short form leaves a failure's reason out, and only that.
TEST(ModelLoadStatus, the_headline_leaves_the_reason_out) {
    EXPECT_EQ((State{"whisper-base.en", Phase::failed("the model hub cannot be reached: timeout"), "Whisper Base (English)"}
                   .headline()),
              "Couldn’t load Base (English)");
    EXPECT_EQ((State{"whisper-base.en", Phase::downloading(0.42), "Whisper Base (English)"}.headline()),
              "Downloading Base (English)… 42%");
    EXPECT_EQ((State{"whisper-base.en", Phase::failed("timeout"), "Whisper Base (English)"}.retryName()),
              "Load Base (English) Again");
}

TEST_F(ModelSwitcherTest, a_new_model_downloads_loads_and_is_swapped_in) {
    switcher->select("whisper-small");
    EXPECT_EQ(status.current(), (State{"whisper-small", Phase::downloading(), "Whisper Small"}));
    EXPECT_TRUE(log.contains("model: loading whisper-small behind whisper-base.en"));
    settle();

    EXPECT_EQ(switcher->model().id, "whisper-small");
    EXPECT_EQ(switcher->transcriber(), made.at(0));
    EXPECT_EQ(dictation->transcriber, made.at(0));
    EXPECT_EQ(status.current(), std::nullopt);
    EXPECT_TRUE(log.contains("model: whisper-small"));
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "Downloading Small\u2026");
    EXPECT_EQ(texts[texts.size() - 2], "Loading Small\u2026") << "a fraction of 1 shows loading";
    EXPECT_EQ(texts.back(), "-");
    waitFor([&] { return !active->isLoaded(); });
    Outcome<Transcript> old;
    active->transcribe(speech(1, 0, 1), {}, old.completion());
    EXPECT_THROW(await(old).value(), TranscriberError) << "the old transcriber is unloaded";
}

TEST_F(ModelSwitcherTest, a_cached_model_starts_in_loading_and_waits_for_an_idle_dictation) {
    {
        auto warm = makeTranscriber("whisper-small");
        Outcome<void> outcome;
        warm->warmUp({}, outcome.completion());
        ASSERT_TRUE(await(outcome).ok());
    }
    dictation->idle = false;
    switcher->select("whisper-small");
    EXPECT_EQ(status.current(), (State{"whisper-small", Phase::loading(), "Whisper Small"}));
    // The warm-up's completion reaches the main queue after the model counts as loaded; the
    // switcher then polls the busy dictation on a timer.
    queue.runUntil([&] { return made.at(0)->isLoaded() && queue.timerCount() > 0; });
    queue.advanceBy(std::chrono::seconds(2));
    EXPECT_EQ(switcher->model().id, "whisper-base.en") << "no swap while dictation is busy";
    EXPECT_EQ(status.current(), (State{"whisper-small", Phase::loading(), "Whisper Small"}));

    dictation->idle = true;
    queue.advanceBy(std::chrono::milliseconds(99));
    EXPECT_EQ(switcher->model().id, "whisper-base.en");
    queue.advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(switcher->model().id, "whisper-small");
    EXPECT_EQ(dictation->transcriber, made.at(0));
    EXPECT_EQ(status.current(), std::nullopt);
}

TEST_F(ModelSwitcherTest, selecting_the_active_model_cancels_a_load) {
    engine.loadGate = std::make_shared<TestGate>();
    switcher->select("whisper-small");
    waitFor([&] { return engine.isLoading(); });
    switcher->select("whisper-base.en");
    EXPECT_EQ(status.current(), std::nullopt);
    engine.loadGate->open();
    settle();
    waitFor([&] { return !made.at(0)->isLoaded(); });
    EXPECT_EQ(switcher->model().id, "whisper-base.en");
    EXPECT_EQ(switcher->transcriber(), active);
    EXPECT_EQ(status.current(), std::nullopt);
    EXPECT_FALSE(log.contains("model: whisper-small"));
}

TEST_F(ModelSwitcherTest, a_newer_choice_overtakes_an_older_one) {
    engine.loadGate = std::make_shared<TestGate>();
    switcher->select("whisper-small");
    waitFor([&] { return engine.isLoading(); });
    switcher->select("whisper-small.en");
    EXPECT_EQ(status.current(), (State{"whisper-small.en", Phase::downloading(), "Whisper Small (English)"}));
    texts.clear();
    engine.onLoad = [this] {
        // The older model's load ends in an error after it was overtaken.
        if (made.size() == 2 && engine.loadCount() == 1) throw std::runtime_error("late failure");
    };
    engine.loadGate->open();
    settle();
    waitFor([&] { return switcher->model().id == "whisper-small.en"; });
    EXPECT_EQ(switcher->transcriber(), made.at(1));
    waitFor([&] { return !made.at(0)->isLoaded(); });
    EXPECT_EQ(status.current(), std::nullopt);
    for (const auto& text : texts)
        EXPECT_EQ(text.find("whisper-small\u2026"), std::string::npos) << "the older load shows nothing: " << text;
    EXPECT_FALSE(log.contains("couldn't load whisper-small:"));
}

TEST_F(ModelSwitcherTest, selecting_the_loading_model_again_restarts_it) {
    engine.loadGate = std::make_shared<TestGate>();
    switcher->select("whisper-small");
    waitFor([&] { return engine.isLoading(); });
    switcher->select("whisper-small");
    engine.loadGate->open();
    settle();
    waitFor([&] { return switcher->model().id == "whisper-small"; });
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(switcher->transcriber(), made.at(1));
}

TEST_F(ModelSwitcherTest, an_absent_or_unknown_id_loads_the_recommended_model) {
    auto small = makeTranscriber("whisper-small");
    ModelSwitcher other({.mainQueue = queue,
                         .makeTranscriber = [this](const TranscriptionModel& model) { return makeTranscriber(model); },
                         .isCached = [](const TranscriptionModel&) { return false; }},
                        *ModelRegistry::find("whisper-small"), small, status);
    other.select("no-such-model");
    EXPECT_TRUE(log.contains("warning: settings.json: unknown model \"no-such-model\"; using the recommended model"));
    waitFor([&] { return other.model().id == "whisper-base.en"; });

    switcher->select(std::nullopt);
    EXPECT_FALSE(switcher->isLoading()) << "the recommended model is already active";
    EXPECT_EQ(switcher->generation(), 1);
}

TEST_F(ModelSwitcherTest, a_failed_load_keeps_the_active_model_and_says_so) {
    engine.onLoad = [] { throw std::runtime_error("bad file"); };
    switcher->select("whisper-small");
    settle();
    EXPECT_EQ(status.current(), (State{"whisper-small", Phase::failed("bad file"), "Whisper Small"}));
    EXPECT_EQ(status.current()->text(), "Couldn’t load Small: bad file") << "its name and its reason, not its id";
    EXPECT_TRUE(log.contains("couldn't load whisper-small: bad file; keeping whisper-base.en"));
    EXPECT_EQ(switcher->transcriber(), active);
    EXPECT_EQ(dictation->transcriber, active);
    queue.advanceBy(std::chrono::seconds(5));
    EXPECT_EQ(status.current(), (State{"whisper-small", Phase::failed("bad file"), "Whisper Small"})) << "it stays until the next choice";
}

} // namespace
} // namespace tovrin
