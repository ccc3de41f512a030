#include "ProcessorFixture.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

class RecordingModelTest : public ProcessorFixture {
protected:
    void SetUp() override {
        makeProcessor();
        edit([](Settings& s) { s.recording.transcriptionModel = "large"; });
        cached.insert("large");
    }
    FakeProcessingTranscriber& large() { return *madeTranscribers.back(); }
};

TEST_F(RecordingModelTest, usesTheDictationTranscriberWhenNoOtherModelIsChosen) {
    for (const char* setting : {"", "same", "base", " same ", "unknown-model"}) {
        SCOPED_TRACE(setting);
        edit([&](Settings& s) { s.recording.transcriptionModel = setting; });
        EXPECT_EQ(processor->recordingTranscriber().get(), dictation.get());
    }
    EXPECT_TRUE(log.contains(
        "warning: recording.transcriptionModel: unknown model \"unknown-model\"; using the dictation model"));
    EXPECT_TRUE(madeTranscribers.empty());
}

TEST_F(RecordingModelTest, makesOneTranscriberPerChosenModelAndRetiresTheOldOne) {
    const auto first = processor->recordingTranscriber();
    EXPECT_EQ(first->modelID(), "large");
    EXPECT_EQ(processor->recordingTranscriber(), first);
    edit([](Settings& s) { s.recording.transcriptionModel = "small"; });
    const auto second = processor->recordingTranscriber();
    EXPECT_EQ(second->modelID(), "small");
    queue.runPending();
    EXPECT_TRUE(madeTranscribers[0]->retired);
}

TEST_F(RecordingModelTest, showsThePreparationOnlyForSlowLoadsAndRemembersLongOnes) {
    processor->prepareModel("start");
    ASSERT_TRUE(large().loading());
    queue.advanceBy(4999ms);
    EXPECT_FALSE(live.preparing());
    queue.advanceBy(1ms);
    ASSERT_TRUE(live.preparing());
    EXPECT_EQ(preparations, (std::vector<bool>{true}));
    queue.advanceBy(10s - 100ms); // 14.9 s in all
    large().finishLoads();
    queue.runPending();
    EXPECT_FALSE(live.preparing());
    EXPECT_EQ(preparations, (std::vector<bool>{true, false}));
    EXPECT_FALSE(defaults.value(RecordingProcessor::compileSecondsKey));
    EXPECT_TRUE(log.contains("recording: large ready in 14.9 s (start)"));

    // A second load of the same transcriber is not needed; a new choice loads for 15 s.
    processor->prepareModel("start");
    EXPECT_FALSE(processor->isLoading());
    edit([](Settings& s) { s.recording.transcriptionModel = "small"; });
    cached.insert("small");
    processor->prepareModel("meeting");
    queue.advanceBy(15s);
    large().finishLoads();
    queue.runPending();
    EXPECT_EQ(defaults.value(RecordingProcessor::compileSecondsKey), Json(15.0));

    // The next preparation shows the remembered time.
    edit([](Settings& s) { s.recording.transcriptionModel = "large"; });
    processor->prepareModel("call");
    queue.advanceBy(5s);
    ASSERT_TRUE(live.preparing());
    EXPECT_EQ(live.preparing()->lastCompile, 15.0);
    large().finishLoads();
    queue.runPending();
}

TEST_F(RecordingModelTest, aQuickLoadNeverShowsTheNotice) {
    processor->prepareModel("start");
    queue.advanceBy(2s);
    large().finishLoads();
    queue.runPending();
    queue.advanceBy(10s);
    EXPECT_TRUE(preparations.empty());
}

TEST_F(RecordingModelTest, logsAFailedLoadAndTriesAgainLater) {
    processor->prepareModel("start");
    large().finishLoads("out of memory");
    queue.runPending();
    EXPECT_TRUE(log.contains("warning: recording: could not load large: out of memory"));
    processor->prepareModel("start");
    EXPECT_TRUE(large().loading());
}

TEST_F(RecordingModelTest, neverLoadsAModelThatIsNotOnDiskOrWhenTranscriptionIsOff) {
    cached.clear();
    processor->prepareModel("start");
    ASSERT_FALSE(madeTranscribers.empty());
    EXPECT_EQ(large().warmUps, 0);
    cached.insert("large");
    edit([](Settings& s) { s.recording.transcribe = false; });
    processor->prepareModel("start");
    EXPECT_EQ(large().warmUps, 0);
}

TEST_F(RecordingModelTest, loadsAgainWhenTheChoiceChangesDuringALoad) {
    processor->prepareModel("pick");
    edit([](Settings& s) { s.recording.transcriptionModel = "small"; });
    cached.insert("small");
    processor->prepareModel("pick"); // ignored: a load runs
    EXPECT_EQ(madeTranscribers.size(), 1u);
    madeTranscribers[0]->finishLoads();
    queue.runPending();
    ASSERT_EQ(madeTranscribers.size(), 2u);
    EXPECT_TRUE(madeTranscribers[1]->loading());
}

// The dictation transcriber in a handle of its own, as the daemon gives a new one at each ask.
class DictationHandle final : public ProcessingTranscriber {
public:
    explicit DictationHandle(std::shared_ptr<FakeProcessingTranscriber> inner)
        : m_inner(std::move(inner)) {}
    const std::string& modelID() const override { return m_inner->modelID(); }
    bool isLoaded() const override { return m_inner->isLoaded(); }
    void warmUp(Completion<void> completion) override { m_inner->warmUp(std::move(completion)); }
    void retire(Completion<void> completion) override { m_inner->retire(std::move(completion)); }
    void transcribeRecording(std::shared_ptr<SpeechAudio> audio, TranscriptionContext context,
                             std::function<void(Segments)> onSegments,
                             Completion<RecordingTranscript> completion) override {
        m_inner->transcribeRecording(std::move(audio), std::move(context), std::move(onSegments),
                                     std::move(completion));
    }

private:
    std::shared_ptr<FakeProcessingTranscriber> m_inner;
};

// With no model of its own for recordings, the dictation model is loaded once: a new handle
// to the same engine is not a new choice, so neither a finished nor a failed load starts
// another one by itself.
TEST_F(RecordingModelTest, theDictationModelLoadsOnceThoughEachAskGivesANewHandle) {
    dictationSeam = [this] { return std::make_shared<DictationHandle>(dictation); };
    edit([](Settings& s) { s.recording.transcriptionModel = ""; });
    cached.insert("base");
    dictation->loaded = false;

    processor->prepareModel("launch");
    EXPECT_EQ(dictation->warmUps, 1);
    dictation->finishLoads("out of memory");
    queue.runPending();
    EXPECT_EQ(dictation->warmUps, 1) << "a failed load waits for the next preparation";

    processor->prepareModel("launch");
    EXPECT_EQ(dictation->warmUps, 2);
    dictation->finishLoads();
    queue.runPending();
    EXPECT_EQ(dictation->warmUps, 2) << "loaded, so nothing more to load";
    processor->prepareModel("call");
    EXPECT_EQ(dictation->warmUps, 2);
    EXPECT_FALSE(processor->isLoading());
}

TEST_F(RecordingModelTest, preparesAtLaunchAndUnloadsUnderPressureAfterHalfAnHourIdle) {
    writeFileAtomically(folder / "pressure",
                        "some avg10=25.00 avg60=10.00 avg300=2.00 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=0\n");
    processor->startMaintenance();
    queue.advanceBy(10s);
    ASSERT_TRUE(large().loading());
    large().finishLoads();
    queue.runPending();
    EXPECT_EQ(processor->memoryPressure(), MemoryPressure::warning);

    processor->unloadIfIdle(MemoryPressure::warning, queue.now() + 1799s);
    EXPECT_FALSE(large().retired);
    processor->unloadIfIdle(MemoryPressure::normal, queue.now() + 3600s);
    EXPECT_FALSE(large().retired);
    processor->unloadIfIdle(MemoryPressure::warning, queue.now() + 1800s);
    queue.runPending();
    EXPECT_TRUE(large().retired);
    EXPECT_TRUE(log.contains("recording: unloaded large after 30 idle minutes under memory pressure"));
}

TEST_F(RecordingModelTest, dropsAModelNoLongerChosenButNeverWhileBusy) {
    processor->recordingTranscriber();
    edit([](Settings& s) { s.recording.transcriptionModel = "same"; });
    recording("a");
    notes->holdRuns = true;
    processor->enqueue("a");
    queue.runUntil([&] { return notes->jobs.size() == 1; });
    processor->unloadIfNotChosen();
    processor->unloadIfIdle(MemoryPressure::critical, queue.now() + 7200s);
    EXPECT_FALSE(madeTranscribers[0]->retired);
    notes->releaseRuns();
    runJobs();
    processor->settingsChanged();
    queue.runPending();
    EXPECT_TRUE(madeTranscribers[0]->retired);
    EXPECT_TRUE(log.contains("recording: unloaded large, no longer chosen"));
}

TEST_F(RecordingModelTest, readsMemoryPressure) {
    struct Case {
        const char* name;
        const char* pressure;
        const char* memory;
        MemoryPressure expected;
    };
    const Case cases[] = {
        {"calm", "some avg10=0.50 avg60=0 avg300=0 total=0\nfull avg10=0.00 avg60=0 avg300=0 total=0\n", nullptr,
         MemoryPressure::normal},
        {"stalls", "some avg10=12.00 avg60=0 avg300=0 total=0\nfull avg10=1.00 avg60=0 avg300=0 total=0\n", nullptr,
         MemoryPressure::warning},
        {"full stalls", "some avg10=15.00 avg60=0 avg300=0 total=0\nfull avg10=11.00 avg60=0 avg300=0 total=0\n",
         nullptr, MemoryPressure::critical},
        {"no stall figures, little memory", nullptr, "MemTotal: 1000 kB\nMemAvailable: 100 kB\n",
         MemoryPressure::warning},
        {"no stall figures, almost none", nullptr, "MemTotal: 1000 kB\nMemAvailable: 10 kB\n",
         MemoryPressure::critical},
        {"nothing readable", nullptr, nullptr, MemoryPressure::normal},
        {"garbage", "some nothing\n", "MemTotal: x\n", MemoryPressure::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder / "pressure");
        std::filesystem::remove(folder / "meminfo");
        if (c.pressure) writeFileAtomically(folder / "pressure", c.pressure);
        if (c.memory) writeFileAtomically(folder / "meminfo", c.memory);
        EXPECT_EQ(processor->memoryPressure(), c.expected);
    }
}

TEST_F(RecordingModelTest, makesAQuickTranscriptAndImprovesItWhenTheModelIsLoaded) {
    recording("a");
    onMake = [](FakeProcessingTranscriber& made) {
        made.holdTranscriptions = true;
        made.onTranscribe = [](const std::vector<float>&) {
            return RecordingTranscript{"de", {{0, 1, "better words", std::nullopt}}, std::nullopt};
        };
    };
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(stored("a").transcriptModel, "base");
    EXPECT_EQ(stored("a").improvesWith, "large");
    EXPECT_TRUE(log.contains("recording: large still loading; transcribed with base "));
    EXPECT_TRUE(large().loading()); // the chosen model loads meanwhile (reason "stop")
    EXPECT_TRUE(live.improving().count("a"));

    queue.runUntil([&] { return large().heldTranscriptions() == 1; });
    large().releaseTranscriptions();
    runImprovement("a");
    EXPECT_EQ(stored("a").transcriptModel, "large");
    EXPECT_FALSE(stored("a").improvesWith);
    EXPECT_EQ(stored("a").language, "de");
    EXPECT_NE(file("a", "transcript.md")->find("better words"), std::string::npos);
    EXPECT_EQ(improved, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(log.contains(" s after the quick one · 1 segments"));
    EXPECT_TRUE(live.improving().empty());
    EXPECT_EQ(notes->jobs.size(), 1u); // notes written from the quick transcript are not written again
}

TEST_F(RecordingModelTest, startsTheImprovementOnlyOnceTheQuickTranscriptIsSaved) {
    recording("a");
    std::vector<Stage> seen;
    onMake = [&](FakeProcessingTranscriber& made) {
        made.onTranscribe = [&](const std::vector<float>&) {
            seen.push_back(stored("a").transcript);
            return RecordingTranscript{"en", {{0, 1, "better", std::nullopt}}, std::nullopt};
        };
    };
    processor->enqueue("a");
    runJobs();
    runImprovement("a");
    EXPECT_EQ(seen, (std::vector<Stage>{Stage::done}));
    EXPECT_EQ(stored("a").transcriptModel, "large");
}

TEST_F(RecordingModelTest, keepsTheQuickTranscriptWhenTheImprovementFailsOrIsEmpty) {
    recording("a");
    onMake = [](FakeProcessingTranscriber& made) { made.transcribeFailure = "model broken"; };
    processor->enqueue("a");
    runJobs();
    runImprovement("a");
    EXPECT_TRUE(log.contains("warning: recording: large could not improve the transcript: model broken"));
    EXPECT_EQ(stored("a").improvesWith, "large");
    EXPECT_EQ(stored("a").transcriptModel, "base");

    recording("b");
    onMake = nullptr;
    large().transcribeFailure.reset();
    large().onTranscribe = [](const std::vector<float>&) { return RecordingTranscript{"en", {}, std::nullopt}; };
    processor->enqueue("b");
    runJobs();
    runImprovement("b");
    EXPECT_FALSE(stored("b").improvesWith);
    EXPECT_EQ(stored("b").transcriptModel, "base");
    EXPECT_NE(file("b", "transcript.md")->find("hello"), std::string::npos);
}

TEST_F(RecordingModelTest, writesNothingWhenTheRecordingWasRedoneMeanwhile) {
    recording("a");
    onMake = [](FakeProcessingTranscriber& made) { made.holdTranscriptions = true; };
    processor->enqueue("a");
    runJobs();
    queue.runUntil([&] { return large().heldTranscriptions() == 1; });
    RecordingInfo redone = stored("a");
    redone.transcriptModel = "small";
    library.save(redone);
    const auto before = file("a", "transcript.md");
    large().releaseTranscriptions();
    runImprovement("a");
    EXPECT_EQ(file("a", "transcript.md"), before);
    EXPECT_EQ(stored("a").transcriptModel, "small");
    EXPECT_TRUE(improved.empty());
}

TEST_F(RecordingModelTest, redoesTheNotesWhenTheQuickTranscriptHadNoSpeech) {
    dictation->onTranscribe = [](const std::vector<float>&) { return RecordingTranscript{"en", {}, std::nullopt}; };
    recording("a");
    processor->enqueue("a");
    runJobs();
    runImprovement("a");
    runJobs();
    // The quick transcript's job wrote no notes; the notes-only redo after the improvement did.
    EXPECT_EQ(finished, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"a", true}}));
    EXPECT_EQ(notes->jobs.size(), 1u);
    EXPECT_EQ(stored("a").summary, Stage::done);
}

TEST_F(RecordingModelTest, carriesTheUsersSpeakerNamesOverToTheImprovedTranscript) {
    edit([](Settings& s) { s.recording.speakers = false; });
    dictation->onTranscribe = [](const std::vector<float>&) {
        return RecordingTranscript{
            "en", {{0, 1, "hi", "Me"}, {1, 2, "yo", "Speaker 2"}}, SpeakerRoster{"Me", {"Speaker 2"}, {}}};
    };
    onMake = [](FakeProcessingTranscriber& made) {
        made.holdTranscriptions = true;
        made.onTranscribe = [](const std::vector<float>&) {
            return RecordingTranscript{
                "en", {{0, 1, "hi!", "Me"}, {1, 2, "yo!", "Speaker 2"}}, SpeakerRoster{"Me", {"Speaker 2"}, {}}};
        };
    };
    recording("a");
    processor->enqueue("a");
    runJobs();
    queue.runUntil([&] { return large().heldTranscriptions() == 1; });
    const std::string renamed = SpeakerLabels::renameInTranscript("Speaker 2", "Bo Li", *file("a", "transcript.md"));
    writeFileAtomically(library.folder("a") / "transcript.md", renamed);
    large().releaseTranscriptions();
    runImprovement("a");
    EXPECT_EQ(file("a", "transcript.md"),
              "# Call a\n\n<!-- speakers: me=Me; Bo Li -->\n\n**[0:00]** **Me:** hi!\n\n**[0:01]** **Bo Li:** yo!\n\n");
}

TEST_F(RecordingModelTest, resumesPendingImprovementsWithTheModelChosenNow) {
    recording("a", [](RecordingInfo& r) {
        r.transcript = Stage::done;
        r.summary = Stage::done;
        r.transcriptModel = "base";
        r.improvesWith = "small";
    });
    writeFileAtomically(library.folder("a") / "transcript.md", "# Call a\n\n**[0:00]** hello\n\n");
    processor->resume();
    EXPECT_TRUE(processor->isImproving("a"));
    EXPECT_TRUE(live.improving().count("a"));
    runImprovement("a");
    EXPECT_EQ(stored("a").transcriptModel, "large");
    EXPECT_FALSE(stored("a").improvesWith);

    // Not on disk: nothing starts.
    recording("b", [](RecordingInfo& r) {
        r.transcript = Stage::done;
        r.summary = Stage::done;
        r.transcriptModel = "base";
        r.improvesWith = "large";
    });
    cached.clear();
    processor->resume();
    EXPECT_FALSE(processor->isImproving("b"));
}

TEST_F(RecordingModelTest, keepsTrackOfAnImprovementStartedAgainWhileTheFirstStillRuns) {
    edit([](Settings& s) { s.recording.speakers = false; });
    recording("a", [](RecordingInfo& r) {
        r.transcript = Stage::done;
        r.summary = Stage::done;
        r.transcriptModel = "base";
        r.improvesWith = "large";
    });
    writeFileAtomically(library.folder("a") / "transcript.md", "# Call a\n\n**[0:00]** hello\n\n");
    onMake = [](FakeProcessingTranscriber& made) { made.holdTranscriptions = true; };
    processor->resume();
    queue.runUntil([&] { return large().heldTranscriptions() == 1; });
    processor->resume(); // called again, as when capture access comes back
    queue.runUntil([&] { return large().heldTranscriptions() == 2; });

    // The first pass writes the improved transcript; the second one is still under way.
    large().releaseOneTranscription();
    queue.runUntil([&] { return improved.size() == 1; });
    EXPECT_EQ(stored("a").transcriptModel, "large");
    EXPECT_TRUE(processor->isImproving("a"));
    EXPECT_TRUE(live.improving().count("a"));
    large().releaseOneTranscription();
    runImprovement("a");
    EXPECT_TRUE(live.improving().empty());
    EXPECT_EQ(improved.size(), 1u);
}

TEST_F(RecordingModelTest, fallsBackToTheDictationModelWhenTheChosenOneFails) {
    cached.clear(); // no quick transcript: the chosen model transcribes the file
    onMake = [](FakeProcessingTranscriber& made) { made.transcribeFailure = "no model file"; };
    recording("a");
    processor->enqueue("a");
    runJobs();
    EXPECT_TRUE(log.contains("warning: recording: large unavailable (no model file); transcribing with base"));
    EXPECT_EQ(stored("a").transcriptModel, "base");
    EXPECT_EQ(stored("a").transcript, Stage::done);
    processor->recordingTranscriber();
    EXPECT_EQ(madeTranscribers.size(), 2u); // the failed transcriber was dropped

    onMake = nullptr;
    madeTranscribers.back()->transcribeFailure.reset();
    recording("b");
    processor->enqueue("b");
    runJobs();
    EXPECT_EQ(stored("b").transcriptModel, "large");
    EXPECT_FALSE(stored("b").improvesWith);
}

TEST_F(RecordingModelTest, usesTheQuickPathEvenWithAWhisperLiveTranscription) {
    recording("a");
    processor->startLive(stored("a"), true);
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(dictation->transcriptions, 1); // the quick transcript comes from the file
    runImprovement("a");
    EXPECT_EQ(liveTranscript->finishes, 1); // the improvement is the live transcript
    EXPECT_EQ(stored("a").transcriptModel, "large");
    EXPECT_NE(file("a", "transcript.md")->find("live words"), std::string::npos);
}

TEST_F(RecordingModelTest, plansLiveWork) {
    recording("a");
    EXPECT_TRUE(processor->startLive(stored("a"), true));
    ASSERT_EQ(livePlans.size(), 1u);
    EXPECT_EQ(livePlans[0].engine, RecordingProcessor::LivePlan::Engine::whisper);
    EXPECT_EQ(livePlans[0].transcriber->modelID(), "large");
    EXPECT_TRUE(livePlans[0].liveNotes);
    EXPECT_EQ(livePlans[0].schedule.interval, 300);
    EXPECT_EQ(livePlans[0].schedule.startAfter, 180);
    EXPECT_TRUE(log.contains("recording: transcribing live with Whisper"));
    EXPECT_TRUE(log.contains("recording: notes written every 5 minutes of new speech"));
    EXPECT_TRUE(large().loading()); // prepared with "recording"

    // An audio recording takes its switch from the audio setting; without notes no schedule.
    recording("b", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::audio; });
    processor->startLive(stored("b"), true);
    EXPECT_FALSE(livePlans.back().liveNotes);
    EXPECT_EQ(livePlans.back().schedule.interval, 0);

    // Without live transcription the notes engines are still probed ahead of the notes;
    // without the microphone nothing is.
    edit([](Settings& s) { s.recording.liveTranscription = "off"; });
    checkedEngines.clear();
    EXPECT_FALSE(processor->startLive(stored("a"), true));
    EXPECT_EQ(checkedEngines.size(), 1u);
    edit([](Settings& s) { s.recording.liveTranscription = "apple"; });
    EXPECT_TRUE(processor->startLive(stored("a"), false) == nullptr);
    EXPECT_EQ(checkedEngines.size(), 1u);
    processor->startLive(stored("a"), true);
    EXPECT_EQ(livePlans.back().engine, RecordingProcessor::LivePlan::Engine::whisper); // no platform engine here
}

} // namespace
} // namespace tovrin
