#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "ControllerFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Platform/MediaWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RecordingStop : public ControllerFixture {
protected:
    // Stops the running recording for `reason` and waits until it is saved or removed.
    void stopFor(const StopReason& reason) {
        controller().stop(reason);
        runUntilState(State::idle);
        queue.runPending();
    }
    std::string startAndGetID(bool audioOnly = false) {
        startRecording(audioOnly);
        return controller().current()->id;
    }
};

TEST_F(RecordingStop, aStopWhileNothingRunsIsLoggedAndIgnored) {
    make();
    controller().stop(StopReason::user());
    EXPECT_TRUE(logged("recording: stop ignored, idle"));
    recorders.holdStart = true;
    controller().toggle("menu");
    queue.runUntil([&] { return !recorders.files.empty(); });
    controller().stop(StopReason::user());
    EXPECT_TRUE(logged("recording: stop ignored, starting"));
}

TEST_F(RecordingStop, aUsableRecordingIsCompletedSavedAndQueued) {
    changeSettings([](Settings& s) { s.recording.openOnStop = false; });
    make();
    const std::string id = startAndGetID();
    recorders.last->summary = {0, 1280, 800, 150, 2, 250, 90};
    media.measurement = {42.5, 2};
    stopRecording();

    EXPECT_TRUE(logged("recording: stopping " + id + " (by the user)"));
    const auto saved = library.load(id);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing) << "the finished record is listed again";
    EXPECT_FALSE(saved->writer);
    EXPECT_EQ(saved->duration, 42.5);
    EXPECT_EQ(saved->width, 1280);
    EXPECT_EQ(saved->height, 800);
    EXPECT_GT(saved->bytes, 0);
    EXPECT_TRUE(saved->hasMicrophone);
    EXPECT_TRUE(saved->hasSystemAudio);
    EXPECT_FALSE(saved->partial);
    EXPECT_TRUE(logged("recording: saved 0:42 · 0 MB · 150 frames (2 dropped) · mic buffers 250"));
    EXPECT_EQ(pipeline.enqueued, std::vector<std::string>{id});
    EXPECT_EQ(controller().lastSaved()->id, id);
    EXPECT_FALSE(controller().activeID());
    ASSERT_EQ(menuBar.state().recent.size(), 1u);
    EXPECT_EQ(menuBar.state().recent[0].id, id);
    EXPECT_FALSE(menuBar.state().recording);
    EXPECT_EQ(controller().indicator().model.mode(), IndicatorModel::Mode::saved("0:42", "Saved 0:42, mic was silent"));
}

TEST_F(RecordingStop, theDecisionOfUsableDependsOnLengthAndSize) {
    struct Case {
        const char* name;
        std::optional<double> duration;
        bool writeNothing;
        bool kept;
        bool partial;
    };
    const Case cases[] = {
        {"exactly 0.2 s", 0.2, false, false, false},
        {"0.21 s", 0.21, false, true, false},
        {"empty file", 5.0, true, false, false},
        {"unreadable length keeps the file as partial", std::nullopt, false, true, true},
    };
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorders.writeNothing = c.writeNothing;
        media.measurement = {c.duration, 1};
        const std::string id = startAndGetID();
        stopRecording();
        EXPECT_EQ(std::filesystem::exists(library.folder(id)), c.kept);
        if (c.kept) {
            EXPECT_EQ(library.load(id)->partial, c.partial);
            EXPECT_EQ(pipeline.enqueued.back(), id);
        } else {
            EXPECT_TRUE(log.contains("recording: nothing usable was written (150 frames, 250 mic buffers, 0 system "
                                     "audio buffers); folder removed"));
            EXPECT_EQ(std::count(pipeline.discarded.begin(), pipeline.discarded.end(), id), 1);
        }
        alerts.shown.clear();
        queue.advanceBy(15s);
    }
}

// A top-level box of `size` bytes as a media file states it, `body` bytes of it written.
std::string box(const char* type, std::uint32_t size, std::size_t body) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(size >> shift & 0xff);
    return bytes + type + std::string(body, 'x');
}

// The file gains a fragment's header cut short after the stop first looked for a torn end
// and found none, so the reader refuses the whole file. Rather than keep it as partial with
// no length, the stop looks again, cuts that end off and reads the length of what is left.
TEST_F(RecordingStop, aFragmentsHeaderTornAfterTheFirstLookIsCutAndTheLengthReadAgain) {
    make();
    const std::string id = startAndGetID();
    const auto file = library.file(id, controller().current()->videoFile);
    const std::string whole = box("ftyp", 24, 16) + box("moov", 100, 92) + box("moof", 40, 32) + box("mdat", 400, 392);
    writeFileAtomically(file, whole);
    int looks = 0;
    media.answer = [&](const std::filesystem::path& measured) -> MediaProbe::Measurement {
        if (++looks > 1) return {std::filesystem::file_size(measured) == whole.size() ? 7.5 : 0.0, 1};
        std::ofstream(measured, std::ios::binary | std::ios::app) << box("moof", 60, 20);
        return {std::nullopt, std::nullopt};
    };
    stopRecording();
    EXPECT_EQ(std::filesystem::file_size(file), whole.size());
    const auto saved = library.load(id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->duration, 7.5);
    EXPECT_FALSE(saved->partial);
    EXPECT_FALSE(log.contains("cannot read the length of "));
}

TEST_F(RecordingStop, aFileWithoutAnAudioTrackHasNoMicrophone) {
    make();
    const std::string id = startAndGetID();
    media.measurement = {3.0, 0};
    stopRecording();
    EXPECT_FALSE(library.load(id)->hasMicrophone);
    EXPECT_EQ(controller().indicator().model.mode(),
              IndicatorModel::Mode::saved("0:03", "Saved 0:03, but without mic audio"));
}

TEST_F(RecordingStop, issuesFromTheReasonMakeTheRecordPartial) {
    make();
    std::string id = startAndGetID();
    stopFor(StopReason::missing(CaptureWatchdog::Missing::audio));
    auto saved = library.load(id);
    ASSERT_EQ(saved->issues.size(), 1u);
    EXPECT_EQ(saved->issues[0], (CaptureIssue{CaptureIssue::Kind::audioStalled, 0, std::nullopt}));
    EXPECT_TRUE(saved->partial);
    EXPECT_TRUE(log.contains(" · partial: audioStalled"));

    alerts.shown.clear();
    id = startAndGetID();
    stopFor(StopReason::missing(CaptureWatchdog::Missing::both));
    EXPECT_TRUE(log.contains(" · partial: videoStalled, audioStalled"));

    id = startAndGetID();
    media.measurement = {42.5, 1};
    stopFor(StopReason::captureStopped("the display went away (ScreenCaptureError 2)"));
    saved = library.load(id);
    ASSERT_EQ(saved->issues.size(), 1u);
    EXPECT_EQ(saved->issues[0],
              (CaptureIssue{CaptureIssue::Kind::captureStopped, 42.5, "the display went away (ScreenCaptureError 2)"}));
}

TEST_F(RecordingStop, aClosedSourceSavesWhatItEndedWithAndTellsInThePillAndANotification) {
    make();
    const std::string id = startAndGetID();
    stopFor(StopReason::closed("Zoom"));
    EXPECT_EQ(library.load(id)->endedWith, std::optional<std::string>("Zoom"));
    // The microphone was never heard, so the pill warns instead of telling the close.
    EXPECT_EQ(controller().indicator().model.mode().kind, IndicatorModel::Mode::Kind::saved);
    ASSERT_FALSE(notifier.posted().empty());
    EXPECT_EQ(
        notifier.posted().back(),
        (Notifier::Notification{"Zoom closed, recording saved",
                                "0:05 recorded. Tovrin is transcribing it and writing the notes.", "source-ended"}));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(RecordingStop, aCleanRecordingWhoseWindowClosedShowsTheClosedNoticeWithCopy) {
    make();
    const std::string id = startAndGetID();
    recorders.last->ages = {0.1, 0.5};
    queue.advanceBy(500ms);
    stopFor(StopReason::closed("Zoom"));
    EXPECT_EQ(controller().indicator().model.mode(),
              IndicatorModel::Mode::notice("Zoom closed · saved 0:05", "Copy video"));
    ASSERT_TRUE(controller().indicator().noticeActions);
    controller().indicator().noticeActions->copy();
    EXPECT_EQ(workspace.clipboard, "file://" + library.file(id, library.load(id)->videoFile).string());
    queue.advanceBy(9s);
    EXPECT_TRUE(controller().indicator().visible());
    queue.advanceBy(1s);
    EXPECT_FALSE(controller().indicator().visible());
}

TEST_F(RecordingStop, aRecordingWithoutTheMicrophoneShowsThePlainSavedPillForEightSeconds) {
    changeSettings([](Settings& s) { s.recording.microphone = false; });
    make();
    startAndGetID();
    stopRecording();
    EXPECT_EQ(controller().indicator().model.mode(), IndicatorModel::Mode::saved("0:05", std::nullopt));
    queue.advanceBy(7s);
    EXPECT_TRUE(controller().indicator().visible());
    queue.advanceBy(1s);
    EXPECT_FALSE(controller().indicator().visible());
}

// A warning needs reading: its pill stays longer than the plain one.
TEST_F(RecordingStop, aSavedPillWithAWarningStaysFourteenSeconds) {
    struct Case {
        const char* name;
        std::optional<int> audioTracks; // the measured file's audio tracks; none leaves the default
        const char* warning;
    };
    const Case cases[] = {
        {"the microphone was never heard", std::nullopt, "Saved 0:05, mic was silent"},
        {"the file has no audio track", 0, "Saved 0:03, but without mic audio"},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAndGetID();
        if (c.audioTracks) media.measurement = {3.0, *c.audioTracks};
        stopRecording();
        ASSERT_EQ(controller().indicator().model.mode().kind, IndicatorModel::Mode::Kind::saved);
        EXPECT_EQ(controller().indicator().model.mode(),
                  IndicatorModel::Mode::saved(c.audioTracks ? "0:03" : "0:05", std::string(c.warning)));
        queue.advanceBy(13s);
        EXPECT_TRUE(controller().indicator().visible());
        queue.advanceBy(1s);
        EXPECT_FALSE(controller().indicator().visible());
    }
}

TEST_F(RecordingStop, afterSaveNoticesByReason) {
    make();
    startAndGetID();
    stopFor(StopReason::captureStopped("broken pipe (Tovrin 0)"));
    EXPECT_EQ(
        notifier.posted().back(),
        (Notifier::Notification{"Recording stopped", "The capture stopped. 0:05 were saved.", "capture-stopped"}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The recording stopped by itself");
    EXPECT_EQ(alerts.shown[0].text,
              "The capture stopped (broken pipe (Tovrin 0)). Everything up to then, 0:05, was saved.");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Show Recording", "OK"}));
    EXPECT_TRUE(controller().window().isVisible()) << "the first button shows the recording";

    alerts.shown.clear();
    const auto posted = notifier.posted().size();
    startAndGetID();
    stopFor(StopReason::quitting());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(notifier.posted().size(), posted);
}

// The recorder's own failure reaches the alert: a full disk is told in words, with what to do
// beside the usual text, and the recording is still saved and shown.
TEST_F(RecordingStop, aCaptureStoppedByAFullDiskSaysSoAndWhatToDo) {
    make();
    const auto id = startAndGetID();
    recorders.last->onStoppedUnexpectedly(std::make_exception_ptr(MediaWriterError(
        MediaWriterError::Case::writeFailed, "cannot write a.mp4: No space left on device", ENOSPC)));
    runUntilState(State::idle);
    queue.runPending();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The recording stopped by itself");
    EXPECT_EQ(alerts.shown[0].text,
              "The capture stopped (the disk is full (MediaWriterError 2)). Everything up to then, 0:05, was saved.\n\n"
              "Free some space on the disk that holds the recordings, then start a new recording.");
    const auto saved = library.load(id);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing);
    ASSERT_EQ(saved->issues.size(), 1u);
    EXPECT_EQ(saved->issues[0].detail, "the disk is full (MediaWriterError 2)");
}

TEST_F(RecordingStop, aCaptureThatStopsBeforeWritingOnAFullDiskSaysWhatToDo) {
    recorders.writeNothing = true;
    make();
    startAndGetID();
    recorders.last->onStoppedUnexpectedly(std::make_exception_ptr(
        MediaWriterError(MediaWriterError::Case::writeFailed, "cannot write a.m4a: No space left on device", ENOSPC)));
    runUntilState(State::idle);
    queue.runPending();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].text,
              "The capture stopped before anything was written: the disk is full (MediaWriterError 2)\n\nFree some "
              "space on the disk that holds the recordings, then start a new recording.");
}

TEST_F(RecordingStop, aRecordThatCannotBeSavedIsSavedOnceItCan) {
    make();
    const auto id = startAndGetID();
    const RecordingInfo started = *controller().current();
    // In the way of the save, as a full disk is: the record stays as the start left it.
    const auto record = library.folder(id) / "recording.json";
    std::filesystem::remove(record);
    std::filesystem::create_directories(record / "in the way");
    stopFor(StopReason::user());
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("recording: cannot save recording.json: ");
    }));
    // Meanwhile the window lists the stop's record, so that Show opens the recording.
    auto& window = controller().window().model;
    window.reload();
    const auto listed = std::find_if(window.recordings.begin(), window.recordings.end(),
                                     [&](const RecordingInfo& info) { return info.id == id; });
    ASSERT_NE(listed, window.recordings.end());
    EXPECT_FALSE(listed->writing);
    EXPECT_EQ(listed->duration, 5);

    std::filesystem::remove_all(record);
    library.save(started);
    queue.advanceBy(29s);
    EXPECT_TRUE(library.load(id)->writing);
    queue.advanceBy(1s);
    const auto saved = library.load(id);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing);
    EXPECT_EQ(saved->duration, 5);
    EXPECT_TRUE(logged("recording: saved recording.json of " + id + " once space allowed"));
    EXPECT_FALSE(window.unsavedRecord(id));

    // A recording deleted before space came back is not written again.
    const auto second = startAndGetID();
    std::filesystem::remove(library.folder(second) / "recording.json");
    std::filesystem::create_directories(library.folder(second) / "recording.json" / "in the way");
    stopFor(StopReason::user());
    std::filesystem::remove_all(library.folder(second));
    queue.advanceBy(30s);
    EXPECT_FALSE(std::filesystem::exists(library.folder(second)));
}

// The stop's record could not be written; room comes back while the program runs. What the
// folder holds then decides: the start's record (still being written) or no record at all, as
// when the disk was full already at the start, and the media beside it: the stop's record is
// written and the recording queued for its transcript and notes, which the stop could not do.
// A folder that is gone, or that no longer holds the media, was deleted: nothing is written.
TEST_F(RecordingStop, aRecordSavedOnceThereIsRoomIsQueuedUnlessTheRecordingWasDeleted) {
    struct Case {
        const char* name;
        bool startsRecord; // the start's record is on the disk when room comes back
        bool mediaKept;
        bool folderKept;
        bool saved;
    };
    const Case cases[] = {
        {"the start's record and the media", true, true, true, true},
        {"no record, the media", false, true, true, true},
        {"no record, the folder without the media", false, false, true, false},
        {"the folder deleted", false, false, false, false},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = startAndGetID();
        const RecordingInfo started = *controller().current();
        const auto record = library.folder(id) / "recording.json";
        std::filesystem::remove(record);
        std::filesystem::create_directories(record / "in the way");
        pipeline.enqueued.clear();
        stopFor(StopReason::user());
        ASSERT_FALSE(library.load(id));

        std::filesystem::remove_all(record);
        if (c.startsRecord) library.save(started);
        if (!c.mediaKept) std::filesystem::remove(library.file(id, started.videoFile));
        if (!c.folderKept) std::filesystem::remove_all(library.folder(id));
        pipeline.enqueued.clear();
        queue.advanceBy(30s);
        const auto saved = library.load(id);
        EXPECT_EQ(saved.has_value(), c.saved);
        if (saved) {
            EXPECT_FALSE(saved->writing);
            EXPECT_EQ(saved->duration, 5);
        }
        EXPECT_EQ(logged("recording: saved recording.json of " + id + " once space allowed"), c.saved);
        EXPECT_EQ(pipeline.enqueued, c.saved ? std::vector<std::string>{id} : std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::exists(library.folder(id)), c.folderKept);
        // No later retry writes or queues it again.
        queue.advanceBy(90s);
        EXPECT_EQ(pipeline.enqueued.size(), c.saved ? 1u : 0u);
        EXPECT_EQ(library.load(id).has_value(), c.saved);
    }
}

TEST_F(RecordingStop, failureNoticesWhenNothingWasWritten) {
    recorders.writeNothing = true;
    make();
    startAndGetID();
    stopFor(StopReason::missing(CaptureWatchdog::Missing::audio));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The recording didn’t start");
    EXPECT_EQ(alerts.shown[0].text,
              "No audio reached Tovrin in the first seconds, so it stopped and nothing was saved. Check the microphone "
              "in the desktop’s sound settings, and run tovrin doctor for the screen, then try again.");
    EXPECT_FALSE(controller().indicator().visible());

    alerts.shown.clear();
    startAndGetID();
    stopFor(StopReason::user());
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Recording failed, nothing was saved"});
    EXPECT_EQ(alerts.shown[0].text, "No video or audio was written. Try again; if it happens again, report it with "
                                    "the log from " +
                                        (home / ".local/state/tovrin/logs").string() + ".");

    alerts.shown.clear();
    startAndGetID();
    stopFor(StopReason::quitting());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(RecordingStop, missingVideoWithoutScreenRecordingShowsThePermissionAlertInstead) {
    recorders.writeNothing = true;
    alerts.reply("Cancel");
    make();
    startAndGetID(true);
    permissions.screen = PermissionStatus::denied;
    stopFor(StopReason::missing(CaptureWatchdog::Missing::both));
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Tovrin can’t record your screen"});
}

TEST_F(RecordingStop, withOpenOnStopTheWindowOpensEarlyAndATitleTypedMeanwhileSurvives) {
    make();
    const std::string id = startAndGetID();
    recorders.last->holdFinish = true;
    controller().toggle("menu");
    queue.runPending();
    ASSERT_EQ(controller().state(), State::stopping);
    EXPECT_TRUE(controller().window().isVisible());
    EXPECT_EQ(controller().window().model.opened, OpenRecording::mine(id));
    EXPECT_EQ(live.step(), RecordingLive::Step::saving);
    EXPECT_EQ(pipeline.liveShown, std::vector<std::string>{id});
    auto early = library.load(id);
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->writing) << "the window lists the recording while its file is finished";
    early->title = "Typed while saving";
    library.save(*early);

    recorders.last->completeFinish();
    runUntilState(State::idle);
    EXPECT_EQ(library.load(id)->title, "Typed while saving");
    EXPECT_EQ(library.load(id)->duration, 5);
}

TEST_F(RecordingStop, quittingAndWatchdogStopsDoNotOpenTheWindowEarly) {
    make();
    startAndGetID();
    stopFor(StopReason::quitting());
    EXPECT_FALSE(controller().window().isVisible());
}

TEST_F(RecordingStop, theLiveMeetingStopsTakingSoundAndItsPanelCloses) {
    pipeline.transcribesLive = true;
    make();
    startAndGetID();
    const auto session = pipeline.live;
    ASSERT_TRUE(session);
    session->watching = true;
    ASSERT_TRUE(recorders.last->onAudio);
    recorders.last->onAudio(AudioBuffer{}, 0.5, 0);
    EXPECT_EQ(session->audioBuffers, 1);
    stopRecording();
    EXPECT_EQ(session->stops, 1);
    EXPECT_EQ(session->watchingEnded, 1);
    EXPECT_FALSE(controller().indicator().liveMeeting());
}

} // namespace
} // namespace tovrin
