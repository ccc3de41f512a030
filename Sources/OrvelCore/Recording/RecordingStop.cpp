// The stop of a recording, its save and what the user is told afterwards.

#include "OrvelCore/Recording/RecordingController.hpp"

#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/TornMedia.hpp"
#include "OrvelCore/Recording/RecordingSources.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

// An alert's fixed text, then on its own paragraph what the user can do about the cause.
std::string withAdvice(std::string text, const std::string& advice) {
    if (!advice.empty()) text += "\n\n" + advice;
    return text;
}

} // namespace

struct RecordingController::StopRun {
    StopReason reason = StopReason::user();
    std::function<void()> done;
    RecordingInfo record;
    bool openedEarly = false;
    MediaRecorder::Summary summary;
    std::optional<double> duration; // none when the file's duration cannot be read
    std::size_t audioTracks = 0;
    std::optional<std::int64_t> bytes;

    void finish() {
        if (auto callback = std::move(done)) callback();
    }
};

void RecordingController::stop(StopReason reason, std::function<void()> done) {
    auto run = std::make_shared<StopRun>();
    run->reason = std::move(reason);
    run->done = std::move(done);
    if ((m_state != State::starting && m_state != State::recording) || !m_recorder || !m_current) {
        Log::info("recording: stop ignored, " + std::string(stateName(m_state)));
        return run->finish();
    }
    run->record = *m_current;
    setState(State::stopping);
    m_marker.write(RecordingStateMarker::Phase::stopping, run->record.id);
    Log::info("recording: stopping " + run->record.id + " (" + run->reason.text() + ")");
    if (m_ticker) m_services.mainQueue.cancel(*m_ticker);
    m_ticker.reset();
    m_indicator.closeTranscript();
    m_indicator.model.setMode(IndicatorModel::Mode::saving());
    m_menuRecording.reset();
    m_services.menuBar.setRecording(std::nullopt);

    const bool early = m_services.settings.current().recording.openOnStop &&
                       (run->reason.is<StopReason::User>() || run->reason.is<StopReason::Closed>());
    if (early) {
        RecordingInfo shown = run->record;
        shown.writing = false; // the window lists it while the media file is being finished
        shown.writer.reset();
        try {
            m_services.library.save(shown);
        } catch (const std::exception& error) {
            Log::info(std::string("recording: cannot save recording.json: ") + error.what());
        }
        if (!m_services.pipeline.currentID()) {
            m_services.live.begin(run->record.id, RecordingLive::Step::saving);
            m_services.pipeline.showLiveSegments(run->record.id);
        }
        m_window.show(run->record.id, std::nullopt, false);
        run->openedEarly = true;
    }

    m_recorder->finish(weakly([this, run](MediaRecorder::Summary summary) { stopWithSummary(run, summary); }));
}

void RecordingController::stopWithSummary(std::shared_ptr<StopRun> run, MediaRecorder::Summary summary) {
    run->summary = summary;
    if (m_liveMeeting) m_liveMeeting->stopTranscription();
    if (m_liveMeeting) m_liveMeeting->endWatching();
    m_liveMeeting.reset();
    m_indicator.setLiveMeeting(nullptr);
    m_recorder.reset();
    m_current.reset();

    std::filesystem::path file;
    try {
        file = mediaFile(run->record);
    } catch (const std::exception&) {
        return stopWithMeasurement(run, {}, std::nullopt);
    }
    m_work.post([this, alive = aliveToken(), run, file] {
        // A full disk can end the file inside a fragment's header, which would hide all of it.
        cutTornFragment(file);
        auto measurement = m_services.media.measure(file);
        // Before a file whose length cannot be read is kept as partial (a record that plays
        // nothing), one more look for a torn end; when that one cuts, the length is read again.
        if (!measurement.duration && cutTornFragment(file)) measurement = m_services.media.measure(file);
        std::optional<std::int64_t> bytes;
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (!error) bytes = static_cast<std::int64_t>(size);
        m_services.mainQueue.post([this, alive, run, measurement, bytes] {
            if (this->alive(alive)) stopWithMeasurement(run, measurement, bytes);
        });
    });
}

void RecordingController::stopWithMeasurement(std::shared_ptr<StopRun> run, MediaProbe::Measurement measurement,
                                              std::optional<std::int64_t> bytes) {
    run->duration = measurement.duration;
    run->audioTracks = measurement.audioTracks.value_or(0);
    run->bytes = bytes;
    // A file that holds bytes but whose length cannot be read is kept as a partial recording:
    // only a file known to be empty, or too short to hold anything, is removed.
    const bool tooShort = run->duration && !(*run->duration > 0.2);
    const bool usable = bytes && *bytes > 0 && !tooShort;
    if (!usable) return discardUnusable(run);
    saveUsable(run);
}

void RecordingController::discardUnusable(std::shared_ptr<StopRun> run) {
    const auto& summary = run->summary;
    Log::info("recording: nothing usable was written (" + std::to_string(summary.videoFrames) + " frames, " +
              std::to_string(summary.microphoneBuffers) + " mic buffers, " +
              std::to_string(summary.systemAudioBuffers) + " system audio buffers); folder removed");
    const std::string id = run->record.id;
    m_services.pipeline.discardLive(id);
    try {
        std::error_code ignored;
        std::filesystem::remove_all(m_services.library.folder(id), ignored);
    } catch (const std::exception&) {
    }
    m_services.live.end(id);
    if (m_window.isVisible()) m_window.model.reload();
    m_activeID.reset();
    setState(State::idle);
    m_indicator.hide();
    showFailure(run->reason);
    run->finish();
}

void RecordingController::saveUsable(std::shared_ptr<StopRun> run) {
    RecordingInfo& record = run->record;
    const StopReason& reason = run->reason;
    const auto& summary = run->summary;

    if (const auto* missing = reason.as<StopReason::Missing>()) {
        if (missing->missing != CaptureWatchdog::Missing::audio)
            m_issues.push_back({CaptureIssue::Kind::videoStalled, 0, std::nullopt});
        if (missing->missing != CaptureWatchdog::Missing::video)
            m_issues.push_back({CaptureIssue::Kind::audioStalled, 0, std::nullopt});
    } else if (const auto* stopped = reason.as<StopReason::CaptureStopped>()) {
        m_issues.push_back(
            {CaptureIssue::Kind::captureStopped, run->duration.value_or(summary.duration), stopped->detail});
    }

    if (!run->duration) Log::warning("recording: cannot read the length of " + record.videoFile + "; saved as partial");
    record.duration = run->duration.value_or(summary.duration);
    record.width = summary.width;
    record.height = summary.height;
    record.bytes = *run->bytes;
    record.hasMicrophone = m_microphone && summary.microphoneBuffers > 0 && run->audioTracks >= 1;
    record.hasSystemAudio = summary.systemAudioBuffers > 0;
    record.issues = m_issues;
    record.partial = !m_issues.empty() || !run->duration;
    if (const auto* closed = reason.as<StopReason::Closed>()) record.endedWith = closed->source;
    record.writing = false;
    record.writer.reset();
    if (run->openedEarly) {
        try {
            if (const auto stored = m_services.library.load(record.id)) record.keepEdits(*stored);
        } catch (const std::exception&) {
        }
    }
    saveStopped(record, 0);

    m_lastSaved = record;
    m_activeID.reset();
    setState(State::idle);

    std::string line = "recording: saved " + clockText(record.duration) + " · " +
                       std::to_string(record.bytes / 1000000) + " MB · " + std::to_string(summary.videoFrames) +
                       " frames (" + std::to_string(summary.droppedFrames) + " dropped) · mic buffers " +
                       std::to_string(summary.microphoneBuffers);
    if (record.partial && !record.issues.empty()) {
        line += " · partial: ";
        for (std::size_t index = 0; index < record.issues.size(); ++index) {
            if (index > 0) line += ", ";
            line += rawValue(record.issues[index].kind);
        }
    }
    Log::info(line);

    showSavedNotice(record, reason);
    refreshRecents();
    m_services.pipeline.enqueue(record.id);
    if (m_services.pipeline.currentID() != record.id) m_services.live.end(record.id);
    if (run->openedEarly && m_window.isVisible()) m_window.model.reload();
    showStopNotice(reason, record);
    run->finish();
}

void RecordingController::saveStopped(const RecordingInfo& record, int attempt) {
    constexpr int attempts = 240; // two hours of retries
    RecordingInfo saved = record;
    if (attempt > 0) {
        // No longer pending unless this try fails too and schedules the next one.
        m_savesPending.erase(record.id);
        // Edits saved meanwhile are kept. A recording deleted meanwhile stays deleted; one whose
        // folder still holds its media has no readable record only because none could be written
        // (the disk was full already at the start) or it was removed: the stop's is written.
        std::optional<RecordingInfo> stored;
        try {
            stored = m_services.library.load(record.id);
        } catch (const std::exception&) {
        }
        if (stored) {
            if (!stored->writing && stored->duration == record.duration && stored->bytes == record.bytes) return;
            saved.keepEdits(*stored);
        } else if (!holdsMedia(record)) {
            return;
        }
    }
    try {
        m_services.library.save(saved);
        if (attempt > 0) {
            m_window.model.releaseUnsavedRecord(record.id);
            m_services.library.removeDiskFullMark(record.id);
            Log::info("recording: saved recording.json of " + record.id + " once space allowed");
            // The stop could not queue it: the record it found was still being written, or none.
            m_services.pipeline.enqueue(record.id);
        }
        return;
    } catch (const std::exception& error) {
        if (attempt == 0) {
            Log::info(std::string("recording: cannot save recording.json: ") + error.what());
            // Should no retry succeed before the program ends, the recovery at the next start
            // says the disk was full rather than that the program crashed.
            if (RecordingSources::isDiskFull(std::current_exception())) m_services.library.markDiskFull(record.id);
            // Meanwhile the window lists this record, which the library lacks or holds as
            // still being written: its Show opens the recording, not the home.
            m_window.model.holdUnsavedRecord(saved);
        }
    }
    if (attempt + 1 >= attempts) return;
    m_savesPending.insert(record.id);
    m_services.mainQueue.after(30s, weakly([this, record, attempt] { saveStopped(record, attempt + 1); }));
}

bool RecordingController::holdsMedia(const RecordingInfo& record) const {
    try {
        return Paths::fileType(m_services.library.folder(record.id)) == Paths::FileType::directory &&
               Paths::fileType(mediaFile(record)) == Paths::FileType::regular;
    } catch (const std::exception&) {
        return false;
    }
}

void RecordingController::showRecording(const std::string& id) {
    m_window.show(id, std::nullopt, false);
}

void RecordingController::showSavedNotice(const RecordingInfo& record, const StopReason& reason) {
    const std::string clock = clockText(record.duration);
    std::optional<std::string> warning;
    if (record.partial)
        warning = localizedFormat("Saved %@, partial", {clock});
    else if (m_microphone && !record.hasMicrophone)
        warning = localizedFormat("Saved %@, but without mic audio", {clock});
    else if (m_microphone && !m_heardVoice)
        warning = localizedFormat("Saved %@, mic was silent", {clock});

    const auto* closed = reason.as<StopReason::Closed>();
    if (!closed || warning) {
        m_indicator.model.setMode(IndicatorModel::Mode::saved(clock, warning));
        m_indicator.present();
        m_indicator.hide(warning ? 14s : 8s);
        return;
    }
    const std::string id = record.id;
    const std::string videoFile = record.videoFile;
    m_indicator.model.setMode(IndicatorModel::Mode::notice(
        localizedFormat("%@ closed · saved %@", {closed->source, clock}), localized("Copy video")));
    m_indicator.noticeActions = RecordingIndicator::NoticeActions{
        weakly([this, id, videoFile] { copyFileOf(id, videoFile); }),
        weakly([this, id] { showRecording(id); }),
    };
    m_indicator.present();
    m_indicator.hide(10s);
}

void RecordingController::showStopNotice(const StopReason& reason, const RecordingInfo& record) {
    const std::string clock = clockText(record.duration);
    const std::string id = record.id;
    auto show = weakly([this, id] { showRecording(id); });
    if (const auto* missing = reason.as<StopReason::Missing>()) {
        m_alerts.notice(localized("The recording didn’t start properly"),
                        localizedFormat("No %@ reached Tovrin in the first seconds, so it stopped. What arrived (%@) "
                                        "was saved.",
                                        {localized(CaptureWatchdog::text(missing->missing)), clock}),
                        show);
        return;
    }
    if (const auto* stopped = reason.as<StopReason::CaptureStopped>()) {
        m_services.notifications.post(localized("Recording stopped"),
                                      localizedFormat("The capture stopped. %@ were saved.", {clock}),
                                      RecordingNotifications::captureStopped);
        m_alerts.notice(localized("The recording stopped by itself"),
                        withAdvice(localizedFormat("The capture stopped (%@). Everything up to then, %@, was saved.",
                                                   {stopped->detail, clock}),
                                   stopped->advice),
                        show);
        return;
    }
    if (const auto* closed = reason.as<StopReason::Closed>()) {
        m_services.notifications.post(
            localizedFormat("%@ closed, recording saved", {closed->source}),
            localizedFormat("%@ recorded. Tovrin is transcribing it and writing the notes.", {clock}),
            RecordingNotifications::sourceEnded);
    }
}

void RecordingController::showFailure(const StopReason& reason) {
    if (const auto* missing = reason.as<StopReason::Missing>()) {
        const bool video = missing->missing != CaptureWatchdog::Missing::audio;
        if (video && m_services.permissions.screenRecording() != PermissionStatus::authorized) {
            checkPermissions();
            m_alerts.permission(RecordingPermissionProblem::screenRecording);
            checkPermissions();
            return;
        }
        m_alerts.message(localized("The recording didn’t start"),
                         localizedFormat("No %@ reached Tovrin in the first seconds, so it stopped and nothing was "
                                         "saved. Check the microphone in the desktop’s sound settings, and run tovrin "
                                         "doctor for the screen, then try again.",
                                         {localized(CaptureWatchdog::text(missing->missing))}));
        return;
    }
    if (const auto* stopped = reason.as<StopReason::CaptureStopped>()) {
        m_services.notifications.post(localized("Recording stopped, nothing was saved"), stopped->detail,
                                      RecordingNotifications::captureStopped);
        m_alerts.message(localized("Recording stopped, nothing was saved"),
                         withAdvice(localizedFormat("The capture stopped before anything was written: %@",
                                                    {stopped->detail}),
                                    stopped->advice));
        return;
    }
    if (reason.is<StopReason::Closed>() || reason.is<StopReason::User>()) {
        const auto logs =
            Paths::Layout::folder(Paths::Layout::current(m_services.environment), Paths::Layout::Folder::logs);
        m_alerts.message(localized("Recording failed, nothing was saved"),
                         localizedFormat("No video or audio was written. Try again; if it happens again, report it "
                                         "with the log from %@.",
                                         {logs.string()}));
    }
}

// The capture health ticker ------------------------------------------------------------------

void RecordingController::tick() {
    if (m_state != State::recording || !m_recorder) return;
    const auto nowUptime = m_services.clock.uptime();
    const double nowSeconds = secondsOf(nowUptime);
    const double elapsed = nowSeconds - m_startedAt;
    auto& model = m_indicator.model;

    const bool checking = m_recorder->checking();
    if (checking != model.checkingSource) model.checkingSource = checking;

    AudioHealth health = AudioHealth::ok;
    if (m_microphone && !checking) {
        const auto ages = m_recorder->microphoneAges(nowUptime);
        if (ages.sinceVoice) m_heardVoice = true;
        health = assessAudioHealth(ages.sinceBuffer, ages.sinceVoice, elapsed);
    }
    if (health != m_lastHealth) {
        if (health == AudioHealth::silent || health == AudioHealth::noSignal)
            Log::warning("recording: microphone " + std::string(rawValue(health)));
        if (health == AudioHealth::noSignal && m_microphoneUID)
            m_services.inputs.health().noteSilent(*m_microphoneUID, now());
        m_lastHealth = health;
    }
    model.elapsed = clockText(elapsed);
    model.health = health;
    model.changed.emit();

    if (m_liveMeeting) m_liveMeeting->update(elapsed, m_services.clock.uptime());

    if (m_menuRecording) m_menuRecording->elapsed = elapsed;
    m_services.menuBar.setRecording(m_menuRecording);

    if (m_services.recorders.picked(*m_recorder) && !m_checkingSource && nowSeconds - m_lastSourceCheck >= 2) {
        m_checkingSource = true;
        m_lastSourceCheck = nowSeconds;
        m_services.mainQueue.post(weakly([this] {
            if (!m_recorder) {
                m_checkingSource = false;
                return;
            }
            m_recorder->settleSourceEnd(false, weakly([this](SourceEnd::Decision) { m_checkingSource = false; }));
        }));
    }

    const auto verdict = CaptureWatchdog::assess(m_expect, m_recorder->flow(nowUptime), elapsed);
    using Kind = CaptureWatchdog::Verdict::Kind;
    if (verdict.kind == Kind::stalled && m_verdict.kind == Kind::stalled && verdict.missing == m_verdict.missing) {
        if (verdict.missing != CaptureWatchdog::Missing::audio && !m_videoStallReported &&
            nowSeconds - m_lastSourceCheck >= 2)
            checkStalledSource(verdict.missing, false, elapsed);
        return;
    }
    if (verdict == m_verdict) return;
    const auto previous = m_verdict;
    m_verdict = verdict;
    verdictChanged(verdict, previous, elapsed);
}

void RecordingController::verdictChanged(CaptureWatchdog::Verdict verdict, CaptureWatchdog::Verdict previous,
                                         double elapsed) {
    using Kind = CaptureWatchdog::Verdict::Kind;
    switch (verdict.kind) {
    case Kind::notStarted: {
        Log::info("recording: nothing arrived in 4 s (no " + std::string(CaptureWatchdog::text(verdict.missing)) +
                  "); stopping");
        const auto missing = verdict.missing;
        m_services.mainQueue.post(weakly([this, missing] { stop(StopReason::missing(missing)); }));
        return;
    }
    case Kind::stalled:
        if (verdict.missing == CaptureWatchdog::Missing::audio) {
            reportStall(CaptureWatchdog::Missing::audio, elapsed);
            return;
        }
        checkStalledSource(verdict.missing, true, elapsed);
        return;
    case Kind::ok:
        if (previous.kind == Kind::stalled && m_stallReported) {
            m_stallReported = false;
            m_videoStallReported = false;
            Log::info("recording: " + std::string(CaptureWatchdog::text(previous.missing)) + " arriving again");
            m_indicator.model.problem.reset();
            m_indicator.model.changed.emit();
        }
        return;
    case Kind::waiting: return;
    }
}

void RecordingController::checkStalledSource(CaptureWatchdog::Missing kind, bool first, double elapsed) {
    if (!m_recorder || m_checkingSource) return;
    m_checkingSource = true;
    m_lastSourceCheck = uptime();
    auto end = [this] { m_checkingSource = false; };
    auto stillStalled = [this, kind] {
        return m_state == State::recording && m_recorder && m_verdict == CaptureWatchdog::Verdict::stalled(kind) &&
               !m_videoStallReported;
    };
    m_recorder->checkSource(weakly([this, kind, first, elapsed, end, stillStalled](SourceCheck check) {
        if (!stillStalled()) return end();
        if (check == SourceCheck::gone) {
            m_recorder->settleSourceEnd(
                false, weakly([this, kind, elapsed, end, stillStalled](SourceEnd::Decision decision) {
                    const bool goOn =
                        decision == SourceEnd::Decision::resume || decision == SourceEnd::Decision::ignore;
                    if (!goOn || !stillStalled()) return end();
                    m_recorder->checkSource(weakly([this, kind, elapsed, end, stillStalled](SourceCheck again) {
                        // The frames may have come back, or the recording stopped, while
                        // the window was looked for again.
                        if (!stillStalled()) return end();
                        if (again == SourceCheck::gone)
                            reportStall(kind, elapsed);
                        else if (kind == CaptureWatchdog::Missing::both && !m_stallReported)
                            reportStall(CaptureWatchdog::Missing::audio, elapsed);
                        end();
                    }));
                }));
            return;
        }
        if (first)
            Log::info("recording: no new frames for 10 s; source " + std::string(rawValue(check)) +
                      ", taken as a still screen");
        if (kind == CaptureWatchdog::Missing::both && !m_stallReported)
            reportStall(CaptureWatchdog::Missing::audio, elapsed);
        end();
    }));
}

void RecordingController::reportStall(CaptureWatchdog::Missing kind, double at) {
    using Missing = CaptureWatchdog::Missing;
    m_stallReported = true;
    if (kind != Missing::audio) m_videoStallReported = true;
    Log::info("recording: " + std::string(CaptureWatchdog::text(kind)) + " stopped arriving at " + clockText(at));
    if (kind != Missing::audio) m_issues.push_back({CaptureIssue::Kind::videoStalled, at, std::nullopt});
    if (kind != Missing::video) m_issues.push_back({CaptureIssue::Kind::audioStalled, at, std::nullopt});
    const std::string title = localized(kind == Missing::video   ? "Video stopped"
                                        : kind == Missing::audio ? "Audio stopped"
                                                                 : "Capture stopped");
    m_indicator.model.problem = IndicatorModel::Problem{title, localized("Still recording · check the source")};
    m_indicator.model.changed.emit();
    m_services.notifications.post(
        localizedFormat("Tovrin: %@", {title}),
        localized(kind == Missing::audio
                      ? "The recording is running, but no audio has arrived for a few seconds. Check the microphone, "
                        "or stop and start again."
                      : "The recording is running, but the screen video stopped arriving. Stop and start again if it "
                        "doesn’t come back."),
        RecordingNotifications::captureStalled);
}

} // namespace tovrin
