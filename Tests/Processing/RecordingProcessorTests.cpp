#include "ProcessorFixture.hpp"

#include "OrvelCore/Foundation/SummaryFailureCodes.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tovrin {
namespace {

class RecordingProcessorTest : public ProcessorFixture {
protected:
    void SetUp() override { makeProcessor(); }
};

TEST_F(RecordingProcessorTest, transcribesLabelsAndWritesNotesInOneJob) {
    recording("a");
    std::vector<std::optional<RecordingLive::Step>> steps;
    auto watch = live.changed.connect([&] { steps.push_back(live.stepOf("a")); });
    processor->enqueue("a");
    runJobs();

    const RecordingInfo record = stored("a");
    EXPECT_EQ(record.transcript, Stage::done);
    EXPECT_EQ(record.summary, Stage::done);
    EXPECT_EQ(record.transcriptModel, "base");
    EXPECT_FALSE(record.improvesWith);
    EXPECT_EQ(record.language, "en");
    EXPECT_EQ(file("a", "transcript.md"), "# Call a\n\n<!-- speakers: me=Me -->\n\n**[0:00]** hello\n\n");
    EXPECT_EQ(summaries, (std::vector<std::string>{"a"}));
    EXPECT_EQ(finished, (std::vector<std::pair<std::string, bool>>{{"a", false}}));
    EXPECT_TRUE(log.contains("recording: transcribed 0:10 in 0 s · 1 segments"));
    EXPECT_NE(std::find(steps.begin(), steps.end(), RecordingLive::Step::transcribing), steps.end());
    EXPECT_NE(std::find(steps.begin(), steps.end(), RecordingLive::Step::summarizing), steps.end());
    EXPECT_FALSE(live.id());
    ASSERT_EQ(speakerInputs.size(), 1u);
    EXPECT_TRUE(speakerInputs[0].hasMicrophone);
    EXPECT_EQ(speakerInputs[0].ownNames, (std::vector<std::string>{"Test User"}));
    EXPECT_TRUE(speakerInputs[0].attendees.empty()); // no meeting: nobody is looked up
    ASSERT_EQ(notes->jobs.size(), 1u);
    EXPECT_EQ(notes->jobs[0].transcriptText, *file("a", "transcript.md"));
    EXPECT_FALSE(notes->jobs[0].summaryExisted);
    ASSERT_EQ(notes->visuals.size(), 1u); // a screen recording with notes to write reads its screen
    EXPECT_GT(changes, 2);
}

TEST_F(RecordingProcessorTest, queuesEachRecordingOnceAndRespectsTheGate) {
    recording("a");
    recording("b");
    recording("reviewing", [](RecordingInfo& r) { r.finalReviewStarted = true; });
    recording("writing", [](RecordingInfo& r) { r.writing = true; });
    notes->holdRuns = true;
    processor->enqueue("a");
    queue.runUntil([&] { return notes->jobs.size() == 1; });
    processor->enqueue("a");
    processor->enqueue("b");
    processor->enqueue("b");
    processor->enqueue("reviewing");
    processor->enqueue("writing");
    EXPECT_EQ(processor->currentID(), "a");
    EXPECT_EQ(processor->queued(), (std::vector<std::string>{"b"}));
    notes->holdRuns = false;
    notes->releaseRuns();
    runJobs();
    EXPECT_EQ(finished, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"b", false}}));

    allowed = false;
    recording("c");
    processor->enqueue("c");
    EXPECT_TRUE(processor->queued().empty());
    EXPECT_FALSE(processor->isRunning());
}

TEST_F(RecordingProcessorTest, endsTheJobOfAnUnreadableRecordAtOnce) {
    processor->enqueue("missing");
    runJobs();
    EXPECT_EQ(finished, (std::vector<std::pair<std::string, bool>>{{"missing", false}}));
    EXPECT_FALSE(std::filesystem::exists(library.folder("missing")));
}

TEST_F(RecordingProcessorTest, skipsBothStagesWithoutAMicrophoneOrWithTranscriptionOff) {
    recording("silent", [](RecordingInfo& r) { r.hasMicrophone = false; });
    processor->enqueue("silent");
    runJobs();
    EXPECT_EQ(stored("silent").transcript, Stage::skipped);
    EXPECT_EQ(stored("silent").summary, Stage::skipped);

    edit([](Settings& s) { s.recording.transcribe = false; });
    recording("off");
    processor->enqueue("off");
    runJobs();
    EXPECT_EQ(stored("off").transcript, Stage::skipped);
    EXPECT_EQ(stored("off").summary, Stage::skipped);
    EXPECT_EQ(soundReads, 0);
}

TEST_F(RecordingProcessorTest, readsNoScreenTextForAudioOrFinishedNotes) {
    recording("audio", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::audio; });
    recording("voice", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::voiceNote; });
    recording("done", [](RecordingInfo& r) { r.summary = Stage::done; });
    for (const char* id : {"audio", "voice", "done"})
        processor->enqueue(id);
    runJobs();
    EXPECT_TRUE(notes->visuals.empty());
    EXPECT_EQ(stored("done").transcript, Stage::done);
    EXPECT_EQ(notes->jobs.size(), 2u);
}

TEST_F(RecordingProcessorTest, goesStraightToTheNotesWhenTheTranscriptIsDone) {
    recording("a", [](RecordingInfo& r) { r.transcript = Stage::done; });
    writeFileAtomically(library.folder("a") / "transcript.md", "# A\n\n**[0:00]** hi\n\n");
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(dictation->transcriptions, 0);
    ASSERT_EQ(notes->jobs.size(), 1u);
    EXPECT_EQ(notes->jobs[0].transcriptText, "# A\n\n**[0:00]** hi\n\n");

    // Without transcript.md the notes cannot be written: done with an earlier summary.md.
    recording("b", [](RecordingInfo& r) { r.transcript = Stage::done; });
    writeFileAtomically(library.folder("b") / "summary.md", "# Old notes");
    recording("c", [](RecordingInfo& r) { r.transcript = Stage::done; });
    processor->enqueue("b");
    processor->enqueue("c");
    runJobs();
    EXPECT_EQ(stored("b").summary, Stage::done);
    EXPECT_EQ(stored("c").summary, Stage::skipped);
    EXPECT_EQ(notes->jobs.size(), 1u);
}

TEST_F(RecordingProcessorTest, skipsTheNotesWhenNoEngineCanWriteThem) {
    notes->writes = false;
    recording("a");
    recording("b");
    writeFileAtomically(library.folder("b") / "summary.md", "# Old notes");
    processor->enqueue("a");
    processor->enqueue("b");
    runJobs();
    EXPECT_EQ(stored("a").transcript, Stage::done);
    EXPECT_EQ(stored("a").summary, Stage::skipped);
    EXPECT_EQ(stored("b").summary, Stage::done);
    EXPECT_TRUE(notes->jobs.empty());
    // The record says why, for the notes area, and so does the log, also when the user asks again.
    for (const char* id : {"a", "b"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(stored(id).summaryFailureCode, "engine_unavailable");
        EXPECT_EQ(stored(id).summaryFailure, "No engine in this test.");
        EXPECT_TRUE(log.contains(std::string("warning: summary: notes not written for ") + id + ": No engine in this test."));
    }
    const auto written = [&](const std::string& line) {
        const auto lines = log.lines();
        return std::count(lines.begin(), lines.end(), line);
    };
    processor->redoNotes("a");
    runJobs();
    EXPECT_EQ(written("warning: summary: notes not written for a: No engine in this test."), 2);

    // Notes turned off are no failure: the code alone, and nothing logged.
    notes->whyNot = {notesOffCode, {}};
    recording("c");
    processor->enqueue("c");
    runJobs();
    EXPECT_EQ(stored("c").summaryFailureCode, "notes_off");
    EXPECT_FALSE(stored("c").summaryFailure);
    EXPECT_FALSE(log.contains("notes not written for c"));
}

TEST_F(RecordingProcessorTest, recordsAFailedTranscription) {
    recording("a");
    soundFailure = "no audio track";
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(stored("a").transcript, Stage::failed);
    EXPECT_EQ(stored("a").summary, Stage::skipped);
    EXPECT_EQ(stored("a").summaryFailureCode, "no_transcript"); // the notes area does not say "No speech"
    EXPECT_FALSE(file("a", "transcript.md"));
    EXPECT_TRUE(log.contains("recording: transcription failed: no audio track"));
    EXPECT_FALSE(log.contains("warning: recording: transcription failed"));

    soundFailure.reset();
    dictation->transcribeFailure = "decoder broke";
    recording("b");
    processor->enqueue("b");
    runJobs();
    EXPECT_EQ(stored("b").transcript, Stage::failed);
    EXPECT_TRUE(log.contains("recording: transcription failed: decoder broke"));
    EXPECT_EQ(stored("b").summaryFailureCode, "no_transcript");
    EXPECT_EQ(stored("b").summaryFailure, "decoder broke"); // the transcript area says why
}

TEST_F(RecordingProcessorTest, failsWhenTheTranscriptCannotBeWritten) {
    recording("a");
    dictation->holdTranscriptions = true;
    processor->enqueue("a");
    queue.runUntil([&] { return dictation->heldTranscriptions() == 1; });
    std::filesystem::remove_all(library.folder("a"));
    dictation->releaseTranscriptions();
    runJobs();
    EXPECT_TRUE(log.contains("recording: transcription failed: "));
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(RecordingProcessorTest, writesTheNoSpeechTextAndSkipsTheNotesOfASilentRecording) {
    dictation->onTranscribe = [](const std::vector<float>&) { return RecordingTranscript{"en", {}, std::nullopt}; };
    recording("a");
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(file("a", "transcript.md"), "# Call a\n\n_No speech was detected._\n");
    EXPECT_EQ(stored("a").transcript, Stage::done);
    EXPECT_EQ(stored("a").summary, Stage::skipped);
    EXPECT_TRUE(log.contains("recording: transcribed 0:10 in 0 s · 0 segments"));
}

TEST_F(RecordingProcessorTest, writesTheTranscriptAsTranscribedWithoutTheSpeakerPass) {
    edit([](Settings& s) { s.recording.speakers = false; });
    recording("a");
    processor->enqueue("a");
    runJobs();
    EXPECT_TRUE(speakerInputs.empty());
    EXPECT_EQ(file("a", "transcript.md"), "# Call a\n\n**[0:00]** hello\n\n");
}

TEST_F(RecordingProcessorTest, handsCallFramesToTheSpeakerPassOnlyWhenThereAreEnough) {
    for (const int readings : {299, 300}) {
        SCOPED_TRACE(readings);
        const std::string id = "meeting " + std::to_string(readings);
        recording(id, [](RecordingInfo& r) {
            r.duration = 600;
            r.meeting = "Zoom";
        });
        liveMeeting = std::make_shared<FakeLiveMeetingNotes>(queue);
        liveMeeting->callFrames = std::make_shared<LiveCallFrames>();
        for (int index = 0; index < readings; ++index)
            liveMeeting->callFrames->addReading({double(index), {}});
        liveTranscript->failure = "stopped";
        processor->startLive(stored(id), true);
        processor->enqueue(id);
        runJobs();
        ASSERT_FALSE(speakerInputs.empty());
        EXPECT_EQ(speakerInputs.back().readings.has_value(), readings == 300);
        EXPECT_EQ(speakerInputs.back().callApplication, "Zoom");
        EXPECT_EQ(speakerInputs.back().attendees, (std::vector<std::string>{"Ana Ruiz"}));
        EXPECT_TRUE(liveMeeting->callFrames->isStopped());
    }
}

TEST_F(RecordingProcessorTest, namesTheMeetingFromTheRecordOrItsSourceApplication) {
    struct Case {
        RecordingInfo::Kind kind;
        std::optional<std::string> meeting;
        std::optional<std::string> bundleID;
        std::optional<std::string> source;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {RecordingInfo::Kind::screen, "Webex", "us.zoom.xos", std::nullopt, "Webex"},
        {RecordingInfo::Kind::audio, "Webex", std::nullopt, std::nullopt, "Webex"},
        {RecordingInfo::Kind::screen, std::nullopt, "us.zoom.xos", "zoom.us", "Zoom"},
        {RecordingInfo::Kind::screen, std::nullopt, "com.google.Chrome", "https://meet.google.com/abc-defg-hij",
         "Google Meet"},
        {RecordingInfo::Kind::audio, std::nullopt, "us.zoom.xos", "zoom.us", std::nullopt},
        {RecordingInfo::Kind::screen, std::nullopt, "org.gnome.TextEditor", "Text Editor", std::nullopt},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const std::string id = "r" + std::to_string(index++);
        recording(id, [&](RecordingInfo& r) {
            r.kind = c.kind;
            r.meeting = c.meeting;
            r.sourceBundleID = c.bundleID;
            r.source = c.source;
        });
        livePlans.clear();
        processor->startLive(stored(id), true);
        processor->enqueue(id);
        runJobs();
        ASSERT_FALSE(speakerInputs.empty());
        EXPECT_EQ(speakerInputs.back().callApplication, c.expected);
        EXPECT_EQ(speakerInputs.back().attendees.empty(), !c.expected);
        ASSERT_EQ(livePlans.size(), 1u);
        EXPECT_EQ(livePlans.back().readCallFrames, c.expected.has_value());
    }
}

TEST_F(RecordingProcessorTest, endsTheLiveWorkOfARecordingThatWillNotBeProcessed) {
    // The recorder failed right after the start: the record is still marked as being written,
    // so no job will come for it, and its live work must end all the same.
    recording("a", [](RecordingInfo& r) { r.writing = true; });
    processor->startLive(stored("a"), true);
    ASSERT_TRUE(processor->hasLive("a"));
    processor->discardLive("a");
    EXPECT_FALSE(processor->hasLive("a"));
    EXPECT_TRUE(liveTranscript->cancelled);
    EXPECT_TRUE(liveMeeting->stopped);
    EXPECT_EQ(liveTranscript->finishes, 0);
    queue.runPending();
    EXPECT_FALSE(processor->isRunning());
    EXPECT_TRUE(finished.empty());
    processor->discardLive("a"); // nothing left to end
}

TEST_F(RecordingProcessorTest, usesAWhisperLiveTranscriptWhenNoOtherModelIsChosen) {
    recording("a");
    processor->startLive(stored("a"), true);
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(liveTranscript->finishes, 1);
    EXPECT_EQ(dictation->transcriptions, 0);
    EXPECT_EQ(soundReads, 0);
    EXPECT_NE(file("a", "transcript.md")->find("live words"), std::string::npos);
    EXPECT_EQ(stored("a").transcriptModel, "base");
    EXPECT_TRUE(log.contains("recording: live transcript done 0.0 s after stop · 3 windows, 4 s decoding"));
    EXPECT_FALSE(processor->hasLive("a"));
}

TEST_F(RecordingProcessorTest, transcribesTheFileWhenTheLiveTranscriptionFailed) {
    recording("a");
    liveTranscript->failure = "engine stopped";
    processor->startLive(stored("a"), true);
    processor->enqueue("a");
    runJobs();
    EXPECT_TRUE(log.contains("warning: recording: live transcription failed (engine stopped); transcribing the file"));
    EXPECT_EQ(dictation->transcriptions, 1);
    EXPECT_EQ(stored("a").transcript, Stage::done);
}

TEST_F(RecordingProcessorTest, showsLiveNotesAndLiveSegmentsAtTheStart) {
    recording("a");
    liveMeeting->written = "# Live\n\n- early";
    processor->startLive(stored("a"), true);
    processor->showLiveTranscript("a");
    EXPECT_TRUE(live.segments().empty()); // not the shown recording yet
    live.begin("a", RecordingLive::Step::saving);
    processor->showLiveTranscript("a");
    EXPECT_EQ(live.segments().size(), 1u);
    notes->holdRuns = true;
    processor->enqueue("a");
    queue.runUntil([&] { return notes->jobs.size() == 1; });
    EXPECT_EQ(live.summary(), "# Live\n\n- early");
    EXPECT_EQ(notes->jobs[0].meeting, liveMeeting);
    notes->releaseRuns();
    runJobs();
}

TEST_F(RecordingProcessorTest, cancelsLiveWorkOfARecordingItCannotProcess) {
    recording("a", [](RecordingInfo& r) { r.hasMicrophone = false; });
    processor->startLive(stored("a"), true);
    processor->enqueue("a");
    runJobs();
    EXPECT_TRUE(liveTranscript->cancelled);
    EXPECT_TRUE(liveMeeting->stopped);

    liveTranscript = std::make_shared<FakeLiveTranscript>(queue);
    liveMeeting = std::make_shared<FakeLiveMeetingNotes>(queue);
    recording("gone");
    processor->startLive(stored("gone"), true);
    std::filesystem::remove_all(library.folder("gone"));
    processor->enqueue("gone");
    runJobs();
    EXPECT_TRUE(liveTranscript->cancelled);
    EXPECT_TRUE(liveMeeting->stopped);
}

TEST_F(RecordingProcessorTest, redoesBothStagesOrTheNotesOnly) {
    recording("a");
    processor->enqueue("a");
    runJobs();
    processor->redoNotes("a");
    runJobs();
    processor->enqueue("a"); // nothing pending: the job only passes through
    runJobs();
    EXPECT_EQ(finished, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"a", true}, {"a", false}}));
    EXPECT_EQ(dictation->transcriptions, 1);
    EXPECT_EQ(notes->jobs.size(), 2u);

    processor->redo("a");
    runJobs();
    EXPECT_EQ(dictation->transcriptions, 2);

    // Notes of a recording whose transcript failed redo everything.
    recording("b", [](RecordingInfo& r) {
        r.transcript = Stage::failed;
        r.summary = Stage::skipped;
        r.finalReviewStarted = true;
    });
    processor->redoNotes("b");
    runJobs();
    EXPECT_EQ(stored("b").transcript, Stage::done);
    EXPECT_FALSE(stored("b").finalReviewStarted);
    EXPECT_EQ(finished.back(), (std::pair<std::string, bool>{"b", false}));

    processor->redo("missing");
    processor->redoNotes("missing");
    EXPECT_TRUE(processor->queued().empty());
}

TEST_F(RecordingProcessorTest, keepsTheViewsEditsAndANewerTranscriptWhenSaving) {
    recording("a", [](RecordingInfo& r) {
        r.transcript = Stage::done;
        r.transcriptModel = "base";
        r.improvesWith = "large";
    });
    writeFileAtomically(library.folder("a") / "transcript.md", "# A\n\n**[0:00]** hi\n\n");
    notes->holdRuns = true;
    processor->enqueue("a");
    queue.runUntil([&] { return notes->jobs.size() == 1; });
    // Meanwhile the user renames the recording and an improvement stores its transcript.
    RecordingInfo meanwhile = stored("a");
    meanwhile.title = "Renamed";
    meanwhile.transcriptModel = "large";
    meanwhile.improvesWith.reset();
    meanwhile.language = "de";
    library.save(meanwhile);
    notes->releaseRuns();
    runJobs();
    const RecordingInfo record = stored("a");
    EXPECT_EQ(record.title, "Renamed");
    EXPECT_EQ(record.transcriptModel, "large");
    EXPECT_FALSE(record.improvesWith);
    EXPECT_EQ(record.language, "de");
    EXPECT_EQ(record.summary, Stage::done);
}

TEST_F(RecordingProcessorTest, resumesUnfinishedRecordingsOldestFirstAndSettlesInterruptedReviews) {
    recording("new", [&](RecordingInfo& r) { r.createdAt = queue.now(); });
    recording("old", [&](RecordingInfo& r) { r.createdAt = queue.now() - std::chrono::hours(2); });
    recording("finished", [&](RecordingInfo& r) {
        r.transcript = Stage::done;
        r.summary = Stage::done;
    });
    recording("interrupted", [&](RecordingInfo& r) {
        r.createdAt = queue.now() - std::chrono::hours(1);
        r.transcript = Stage::done;
        r.summary = Stage::running;
        r.finalReviewStarted = true;
    });
    notes->holdRuns = true;
    processor->resume();
    EXPECT_EQ(processor->currentID(), "old");
    EXPECT_EQ(processor->queued(), (std::vector<std::string>{"new"}));
    EXPECT_EQ(stored("interrupted").summary, Stage::failed);
    EXPECT_EQ(stored("interrupted").summaryFailureCode, "review_interrupted");
    EXPECT_FALSE(stored("interrupted").finalReviewStarted.has_value());
    notes->holdRuns = false;
    notes->releaseRuns();
    runJobs();
    EXPECT_EQ(finished.size(), 2u);

    allowed = false;
    processor->redo("old");
    EXPECT_TRUE(processor->queued().empty());
}

TEST_F(RecordingProcessorTest, readsNoMediaOutsideTheRecordingsFolder) {
    recording("a", [](RecordingInfo& r) { r.videoFile = "../b/Tovrin.mp4"; });
    processor->enqueue("a");
    runJobs();
    EXPECT_EQ(soundReads, 0);
    EXPECT_EQ(stored("a").transcript, Stage::skipped);
}

TEST(RecordingProcessorText, tellsTheTimeLeft) {
    EXPECT_EQ(RecordingProcessor::timeLeftText(std::nullopt), std::nullopt);
    EXPECT_EQ(RecordingProcessor::timeLeftText(59), "less than a minute left");
    EXPECT_EQ(RecordingProcessor::timeLeftText(61), "about 2 min left");
    EXPECT_EQ(RecordingProcessor::timeLeftText(120), "about 2 min left");
}

// A transcript that could not be written says why and what to do, never the file system's
// raw "filesystem error: …" with its path.
TEST(RecordingProcessorText, aTranscriptNotSavedSaysWhyAndWhatToDo) {
    namespace fs = std::filesystem;
    const auto failure = [](std::errc code) {
        return fs::filesystem_error("cannot write the file", "/v/a/transcript.md", std::make_error_code(code));
    };
    struct Case {
        const char* name;
        fs::filesystem_error error;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"a full disk", failure(std::errc::no_space_on_device),
         "The transcript couldn’t be saved because the disk is full. Free some space on the disk that holds the "
         "recordings, then click Redo.",
         "No se pudo guardar la transcripción porque el disco está lleno. Libera espacio en el disco que guarda las "
         "grabaciones y haz clic en Rehacer."},
        {"a quota", fs::filesystem_error("cannot write the file", std::error_code(EDQUOT, std::generic_category())),
         "The transcript couldn’t be saved because the disk is full. Free some space on the disk that holds the "
         "recordings, then click Redo.",
         nullptr},
        {"another failure keeps the system's words", failure(std::errc::permission_denied),
         "The transcript couldn’t be saved: Permission denied. Click Redo to try again.",
         "No se pudo guardar la transcripción: Permission denied. Haz clic en Rehacer para intentarlo de nuevo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingProcessor::transcriptNotSavedText(c.error), c.english);
        if (!c.spanish) continue;
        useInterfaceLanguage("es");
        EXPECT_EQ(RecordingProcessor::transcriptNotSavedText(c.error), c.spanish);
        useInterfaceLanguage("en");
    }
}

// The last preparation's length is read back from the user defaults, whatever number stands
// there.
TEST(RecordingProcessorText, theTimeLeftOfAnyNumberIsWholeMinutesWithinRange) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double seconds;
        std::optional<std::string> text;
    } cases[] = {
        {"NaN", std::nan(""), std::nullopt},
        {"infinity", infinity, std::nullopt},
        {"minus infinity", -infinity, "less than a minute left"},
        {"1e300", 1e300, "about 9223372036854775807 min left"},
        {"minus one", -1.0, "less than a minute left"},
        {"just past the range", 9223372036854775808.0 * 60, "about 9223372036854775807 min left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingProcessor::timeLeftText(c.seconds), c.text);
    }
}

TEST(RecordingProcessorText, saysWhichRecordsNeedProcessing) {
    RecordingInfo record;
    EXPECT_TRUE(RecordingProcessor::needsProcessing(record));
    record.transcript = RecordingInfo::Stage::done;
    record.summary = RecordingInfo::Stage::running;
    EXPECT_TRUE(RecordingProcessor::needsProcessing(record));
    record.finalReviewStarted = true;
    EXPECT_FALSE(RecordingProcessor::needsProcessing(record));
    record.finalReviewStarted.reset();
    record.summary = RecordingInfo::Stage::failed;
    EXPECT_FALSE(RecordingProcessor::needsProcessing(record));
}

} // namespace
} // namespace tovrin
