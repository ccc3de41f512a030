// The start of a recording and the meeting launches that lead to one.

#include "OrvelCore/Recording/RecordingController.hpp"

#include "OrvelCore/Capture/MicrophoneChoice.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/RecordingWriter.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"
#include "OrvelCore/Processing/RecordingTitles.hpp"
#include "OrvelCore/Recording/RecordingSources.hpp"

using namespace std::chrono_literals;

namespace tovrin {

// What one start decided so far, carried from step to step.
struct RecordingController::StartRun {
    StartRequest request;
    std::function<void()> done;
    std::uint64_t generation = 0;
    std::optional<std::string> pendingTitle;
    std::optional<MeetingIdentity> pendingIdentity;
    std::vector<std::string> titles;
    bool microphone = true;
    bool systemAudio = false;
    std::optional<std::string> callApp;
    std::string sourceName;
    std::optional<RecordingSources::SourceApp> app;
    RecordingInfo record;
    std::optional<std::string> recorderMicrophoneID;
    std::unique_ptr<MediaRecorder> recorder;
    std::shared_ptr<LiveSession> live;

    void finish() {
        if (auto callback = std::move(done)) callback();
    }
};

void RecordingController::start(StartRequest request, std::function<void()> done) {
    auto run = std::make_shared<StartRun>();
    run->request = std::move(request);
    run->done = std::move(done);

    if (!gate()) return run->finish();
    run->generation = m_accessGeneration;
    if (m_state != State::idle || m_meetingLaunchID) {
        Log::info("recording: start ignored, already " + std::string(stateName(m_state)));
        return run->finish();
    }
    setState(State::starting);
    run->pendingTitle = std::exchange(m_pendingTitle, std::nullopt);
    run->pendingIdentity = std::exchange(m_pendingMeetingIdentity, std::nullopt);

    if (run->request.audioOnly || run->pendingTitle) return startWithTitles(run);
    m_work.post([this, alive = aliveToken(), run] {
        auto titles = RecordingSources::windowTitles(run->request.filter, m_services.screens);
        m_services.mainQueue.post([this, alive, run, titles = std::move(titles)]() mutable {
            if (!this->alive(alive)) return;
            run->titles = std::move(titles);
            startWithTitles(run);
        });
    });
}

void RecordingController::startWithTitles(std::shared_ptr<StartRun> run) {
    const RecordingSettings settings = m_services.settings.current().recording;
    const StartRequest& request = run->request;

    if (!request.audioOnly) {
        run->microphone = settings.microphone;
        if (request.app) {
            run->callApp = MeetingApp::name(request.app->applicationID, {}, request.app->name);
            run->sourceName = request.app->name;
            run->app = RecordingSources::SourceApp{request.app->name, request.app->applicationID};
        } else {
            run->app = RecordingSources::sourceApp(request.filter);
            if (request.filter && request.filter->style != CaptureFilter::Style::display && run->app)
                run->callApp = MeetingApp::name(run->app->bundleID, run->titles, run->app->name);
            run->sourceName = RecordingSources::sourceName(request.filter);
        }
    } else {
        run->microphone = true;
        run->sourceName = request.app ? request.app->name : RecordingSources::sourceName(request.filter);
        if (request.app) run->app = RecordingSources::SourceApp{request.app->name, request.app->applicationID};
    }

    if (request.audioOnly) {
        run->systemAudio = false;
    } else if (run->callApp) {
        if (settings.systemAudio || settings.meetingAudio) {
            run->systemAudio = true;
        } else {
            switch (m_alerts.askCallAudio(*run->callApp)) {
            case RecordingAlerts::CallAudio::withCallAudio: run->systemAudio = true; break;
            case RecordingAlerts::CallAudio::microphoneOnly: run->systemAudio = false; break;
            case RecordingAlerts::CallAudio::cancel:
                Log::info("recording: not started: " + *run->callApp + " without call audio, cancelled");
                setState(State::idle);
                return run->finish();
            }
        }
    } else {
        run->systemAudio = settings.systemAudio;
    }

    const std::string what = request.audioOnly ? "audio only" : request.filter ? run->sourceName : "full screen";
    const std::string call = run->callApp ? " (a " + *run->callApp + " call)" : "";
    Log::info("recording: starting " + what + call + " · mic " + (run->microphone ? "true" : "false") +
              " · system audio " + (run->systemAudio ? "true" : "false"));

    auto& permissions = m_services.permissions;
    bool screenAllowed = request.audioOnly || request.filter.has_value();
    if (!screenAllowed) {
        if (permissions.screenRecording() == PermissionStatus::authorized) {
            screenAllowed = true;
        } else {
            const auto expected = m_services.defaults.value(screenRecordingExpectedKey);
            if (!(expected && expected->is_boolean() && expected->get<bool>())) {
                Log::info("recording: asking for Screen Recording");
                m_services.defaults.set(screenRecordingExpectedKey, true);
                screenAllowed = permissions.requestScreenRecording();
            }
        }
    }

    auto afterMicrophone = [this, alive = aliveToken(), run, screenAllowed] {
        if (!this->alive(alive)) return;
        if (!accountAllows() || run->generation != m_accessGeneration) return abandon(run);
        std::optional<std::string> reason;
        std::optional<RecordingPermissionProblem> problem;
        if (!run->request.audioOnly && !screenAllowed && !run->request.filter) {
            reason = "Screen Recording is not allowed for this binary";
            problem = RecordingPermissionProblem::screenRecording;
        } else if (run->microphone && m_services.permissions.microphone() != PermissionStatus::authorized) {
            reason = "the microphone is not allowed";
            problem = RecordingPermissionProblem::microphone;
        }
        if (reason) {
            Log::info("recording: not started: " + *reason);
            setState(State::idle);
            checkPermissions();
            m_alerts.permission(*problem);
            checkPermissions();
            return run->finish();
        }
        startAfterMicrophone(run);
    };

    if (run->microphone && permissions.microphone() == PermissionStatus::notDetermined) {
        Log::info("recording: asking for the microphone");
        permissions.requestMicrophone([this, afterMicrophone](bool) { m_services.mainQueue.post(afterMicrophone); });
        return;
    }
    afterMicrophone();
}

void RecordingController::abandon(std::shared_ptr<StartRun> run) {
    setState(State::idle);
    run->finish();
}

void RecordingController::startAfterMicrophone(std::shared_ptr<StartRun> run) {
    const StartRequest& request = run->request;
    const RecordingSettings settings = m_services.settings.current().recording;
    try {
        run->record = m_services.library.create(now(), request.audioOnly ? RecordingInfo::Kind::audio
                                                                         : RecordingInfo::Kind::screen);
    } catch (const std::exception& error) {
        Log::info(std::string("recording: not started: cannot create folder: ") + error.what());
        setState(State::idle);
        m_alerts.message(localized("The recording didn’t start"),
                         localizedFormat("Tovrin can’t write to %@. %@",
                                         {m_services.library.root.string(), std::string(error.what())}));
        return run->finish();
    }
    RecordingInfo& record = run->record;
    m_activeID = record.id;
    if (run->app) {
        record.source = run->app->name;
        if (!run->app->bundleID.empty()) record.sourceBundleID = run->app->bundleID;
    }
    record.meeting = run->callApp;

    std::optional<AgendaMeeting> calendarMeeting;
    if (run->callApp) {
        std::vector<std::string> folded;
        for (const auto& title : run->titles)
            folded.push_back(RecordingTitles::folded(title));
        std::vector<AgendaMeeting> kept;
        for (const auto& meeting : m_window.model.agenda.meetings()) {
            const RecordingTitles::Meeting rule{meeting.title, meeting.start, meeting.end,
                                                meeting.joinURL ? MeetingCaptureTarget::serviceName(*meeting.joinURL)
                                                                : std::nullopt};
            if (RecordingTitles::namesRecording(rule, record.createdAt, *run->callApp, folded)) kept.push_back(meeting);
        }
        if (kept.size() == 1) calendarMeeting = kept.front();
    }
    if (run->pendingTitle) {
        record.title = *run->pendingTitle;
        record.originalMeetingTitle = *run->pendingTitle;
    } else if (calendarMeeting) {
        record.title = calendarMeeting->title;
        record.originalMeetingTitle = calendarMeeting->title;
    }
    std::optional<MeetingIdentity> identity = run->pendingIdentity;
    if (!identity && calendarMeeting) identity = calendarMeeting->identity;
    if (identity) {
        if (m_services.calendarAccountNames)
            for (const auto& name : m_services.calendarAccountNames())
                if (name.find('@') != std::string::npos) identity->ownEmails.push_back(name);
        if (auto email = m_services.access.userEmail()) {
            std::string lower = *email;
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            identity->ownEmails.push_back(lower);
        }
        record.meetingIdentity = identity->toJson();
    }

    // Saved now, marked as being written by this process: a crash keeps the title, the
    // meeting and the source, and the recovery at the next launch completes the record.
    record.writing = true;
    record.writer = RecordingWriter::current();
    try {
        m_services.library.save(record);
    } catch (const std::exception& error) {
        Log::info(std::string("recording: cannot save recording.json: ") + error.what());
    }

    std::optional<MicrophoneChoice::Pick> pick;
    if (run->microphone) {
        pick = MicrophoneChoice::pick(settings.microphoneID, m_services.inputs.microphones(),
                                      MicrophoneChoice::Mode::recording, m_services.inputs.health(), now());
        m_microphoneUID = pick ? std::optional(pick->uid) : std::nullopt;
        if (pick && pick->reason != MicrophoneChoice::Pick::Reason::systemDefault)
            run->recorderMicrophoneID = pick->uid;
    } else {
        m_microphoneUID.reset();
    }
    if (pick) {
        Log::info("recording: mic " + pick->logLine());
        m_alerts.microphoneFallback(*pick);
    }

    run->recorder =
        request.audioOnly ? m_services.recorders.makeAudioRecorder() : m_services.recorders.makeScreenRecorder();
    installRecorderCallbacks(*run->recorder, run->systemAudio);

    run->live = m_services.pipeline.startLive(record, run->microphone);
    if (run->live) {
        run->recorder->onAudio = [live = run->live](const AudioBuffer& buffer, double seconds, int source) {
            live->addAudio(buffer, seconds, source);
        };
        if (!request.audioOnly && run->live->readsFrames()) {
            m_services.recorders.setFrameHandler(
                *run->recorder,
                [live = run->live](const VideoFrame& frame, double seconds) { live->addFrame(frame, seconds); });
        }
    }
    startRecorder(run);
}

void RecordingController::installRecorderCallbacks(MediaRecorder& recorder, bool systemAudio) {
    auto& mainQueue = m_services.mainQueue;
    const auto alive = aliveToken();
    recorder.onMicrophoneLevel = [this, &mainQueue, alive](float level) {
        mainQueue.post([this, alive, level] {
            if (this->alive(alive)) m_indicator.microphoneLevel(level);
        });
    };
    if (systemAudio) {
        recorder.onSystemAudioLevel = [this, &mainQueue, alive](float level) {
            mainQueue.post([this, alive, level] {
                if (this->alive(alive)) m_indicator.systemLevel(level);
            });
        };
    }
    recorder.onStoppedUnexpectedly = [this, &mainQueue, alive](std::exception_ptr error) {
        mainQueue.post([this, alive, error] {
            if (this->alive(alive))
                stop(StopReason::captureStopped(RecordingSources::errorDetail(error),
                                                RecordingSources::stopAdvice(error)));
        });
    };
    recorder.onSourceEnded = [this, &mainQueue, alive] {
        mainQueue.post([this, alive] {
            if (!this->alive(alive)) return;
            std::string source = m_current && m_current->source ? *m_current->source : localized("The window");
            stop(StopReason::closed(std::move(source)));
        });
    };
}

void RecordingController::startRecorder(std::shared_ptr<StartRun> run) {
    const StartRequest& request = run->request;
    std::filesystem::path file;
    try {
        file = mediaFile(run->record);
    } catch (...) {
        return recorderFailed(run, std::current_exception());
    }
    if (request.audioOnly) {
        try {
            m_services.recorders.startAudio(*run->recorder, file, run->recorderMicrophoneID);
        } catch (...) {
            return recorderFailed(run, std::current_exception());
        }
        return recorderStarted(run);
    }
    const RecordingSettings settings = m_services.settings.current().recording;
    ScreenRecorder::Options options;
    options.filter = request.filter;
    options.applicationProcessID = request.app ? request.app->processID : std::nullopt;
    options.meetingWindowID = request.meetingWindowID;
    options.microphone = run->microphone;
    options.microphoneID = run->recorderMicrophoneID;
    options.systemAudio = run->systemAudio;
    options.framesPerSecond = settings.framesPerSecond;
    options.maxDimension = settings.maxDimension;
    m_work.post([this, alive = aliveToken(), run, file, options]() mutable {
        options.displayID = RecordingSources::displayUnderMouse(m_services.screens);
        m_services.mainQueue.post([this, alive, run, file, options] {
            if (!this->alive(alive)) return;
            m_services.recorders.startScreen(*run->recorder, file, options, weakly([this, run](Result<void> result) {
                if (result.ok())
                    recorderStarted(run);
                else
                    recorderFailed(run, result.error());
            }));
        });
    });
}

void RecordingController::recorderFailed(std::shared_ptr<StartRun> run, std::exception_ptr error) {
    Log::info("recording: not started: the recorder failed: " + describeError(error));
    m_services.pipeline.discardLive(run->record.id);
    try {
        std::error_code ignored;
        std::filesystem::remove_all(m_services.library.folder(run->record.id), ignored);
    } catch (const std::exception&) {
    }
    // The recorder goes after its capture threads stopped calling back.
    run->recorder.reset();
    run->live.reset();
    m_activeID.reset();
    setState(State::idle);

    bool declined = false;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ScreenRecorderError& failure) {
        declined = failure.code() == ScreenRecorderError::declinedCode;
    } catch (...) {
    }
    if (declined) {
        m_alerts.permission(RecordingPermissionProblem::screenRecording);
        checkPermissions();
    } else {
        m_alerts.message(localized("The recording didn’t start"), RecordingSources::startFailureText(error));
    }
    run->finish();
}

void RecordingController::recorderStarted(std::shared_ptr<StartRun> run) {
    m_recorder = std::move(run->recorder);
    m_liveMeeting = run->live;
    m_indicator.setLiveMeeting(m_liveMeeting ? m_liveMeeting->meeting() : nullptr);
    m_current = run->record;
    m_microphone = run->microphone;
    m_startedAt = uptime();
    m_lastHealth = AudioHealth::waiting;
    m_heardVoice = false;
    m_issues.clear();
    m_expect = {m_recorder->producesVideo(), m_microphone};
    m_verdict = CaptureWatchdog::Verdict::waiting();
    m_stallReported = false;
    m_videoStallReported = false;
    setState(State::recording);
    m_marker.write(RecordingStateMarker::Phase::recording, m_current->id);

    if (!accountAllows() || run->generation != m_accessGeneration) {
        stop(StopReason::quitting(), [run] { run->finish(); });
        return;
    }

    m_services.notifications.requestAuthorization();
    Log::info("recording: started " + m_current->id);
    const bool audioOnly = run->request.audioOnly;
    std::string label;
    if (audioOnly)
        label = localized("Audio only");
    else if (run->callApp)
        label = sourceLabel(*run->callApp, run->systemAudio);
    else
        label = run->sourceName;
    m_indicator.showRecording(label, m_microphone, run->systemAudio, audioOnly);

    MenuBarState::Recording row;
    row.source = run->app ? std::optional(run->app->name) : std::nullopt;
    row.microphone = m_microphone ? microphoneName() : std::nullopt;
    row.systemAudio = run->systemAudio;
    row.audioOnly = audioOnly;
    m_menuRecording = row;
    m_services.menuBar.setRecording(m_menuRecording);

    if (m_ticker) m_services.mainQueue.cancel(*m_ticker);
    m_ticker = m_services.mainQueue.every(500ms, weakly([this] { tick(); }));
    run->finish();
}

void RecordingController::recordCall(const std::string& bundleID, const std::string& appName,
                                     std::function<void()> done) {
    m_calls.captureFilter(
        bundleID, weakly([this, appName, done = std::move(done)](std::optional<CallWatcher::CallWindow> found) {
            if (found) {
                Log::info("recording: start requested from the " + appName + " call offer");
                auto scoped = RecordingSources::windowFilter(found->window, found->content);
                start({scoped.filter, false, scoped.application, scoped.window}, done);
                return;
            }
            Log::info("call: no " + appName + " window on screen; asking what to record");
            startMeeting(std::nullopt, std::nullopt);
            if (done) done();
        }));
}

// Meeting launches ---------------------------------------------------------------------------

void RecordingController::cancelMeetingLaunch() {
    if (!m_meetingLaunchID) return;
    const std::uint64_t launch = *m_meetingLaunchID;
    m_services.sourcePicker.onPick = nullptr;
    m_services.sourcePicker.onEnd = nullptr;
    finishMeetingLaunch(launch);
    Log::info("recording: meeting launch cancelled");
}

void RecordingController::beginMeetingLaunch(std::uint64_t launchID) {
    m_meetingLaunchID = launchID;
    m_window.model.calendarRecordingBusy = true;
    m_window.model.changed.emit();
    if (!m_services.updateStatus.busy()) m_services.updateStatus.setBusy(true);
    m_marker.write(RecordingStateMarker::Phase::starting, std::nullopt);
    m_calls.scan();
    m_calendarReminders.update(now());
}

void RecordingController::recordMeeting(const AgendaMeeting& meeting) {
    if (!gate()) return;
    if (m_state != State::idle || m_meetingLaunchID) return;
    const auto link = meeting.joinLink();
    const auto service = link ? MeetingCaptureTarget::serviceName(*link) : std::nullopt;
    if (!service) {
        startMeeting(meeting.title, meeting.identity);
        return;
    }
    const std::uint64_t launch = ++m_lastLaunchID;
    beginMeetingLaunch(launch);
    m_indicator.showMeetingLaunch(localized("Opening meeting…"));
    m_services.pipeline.prepareModel("meeting");
    m_services.mainQueue.post(weakly([this, launch, link = *link, meeting, service = *service] {
        awaitMeetingWindow(launch, link, meeting, service);
    }));
}

void RecordingController::awaitMeetingWindow(std::uint64_t launchID, std::string joinURL, AgendaMeeting meeting,
                                             std::string service) {
    if (m_services.permissions.screenRecording() != PermissionStatus::authorized) {
        if (!launchIsCurrent(launchID)) return;
        m_services.workspace.openURL(joinURL);
        finishMeetingLaunch(launchID);
        startMeeting(meeting.title, meeting.identity);
        return;
    }
    m_work.post([this, alive = aliveToken(), launchID, joinURL, meeting, service] {
        auto before = RecordingSources::onScreenWindows(m_services.screens);
        m_services.mainQueue.post([this, alive, launchID, joinURL, meeting, service, before] {
            if (!this->alive(alive) || !launchIsCurrent(launchID)) return;
            if (!m_services.workspace.openURL(joinURL)) {
                finishMeetingLaunch(launchID);
                startMeeting(meeting.title, meeting.identity);
                return;
            }
            bool nativeOnly = false;
            if (service == "Teams")
                nativeOnly = m_services.workspace.isInstalled("com.microsoft.teams2") ||
                               m_services.workspace.isInstalled("com.microsoft.teams");
            watchForMeetingWindow(launchID, meeting, service, before, nativeOnly, uptime());
        });
    });
}

void RecordingController::watchForMeetingWindow(std::uint64_t launchID, AgendaMeeting meeting, std::string service,
                                                std::vector<MeetingCaptureTarget::Window> before, bool nativeOnly,
                                                double since) {
    if (!launchIsCurrent(launchID)) return;
    if (m_state != State::idle || uptime() >= since + 35) {
        finishMeetingLaunch(launchID);
        Log::info("recording: meeting window unavailable; asking for a window, never a display");
        startMeeting(meeting.title, meeting.identity);
        return;
    }
    m_work.post([this, alive = aliveToken(), launchID, meeting, service, before, nativeOnly, since] {
        std::optional<ShareableContent> content;
        try {
            content = m_services.screens.shareableContent(WindowScope::onScreenOnly);
        } catch (const std::exception&) {
        }
        m_services.mainQueue.post([this, alive, launchID, meeting, service, before, nativeOnly, since, content] {
            if (!this->alive(alive) || !launchIsCurrent(launchID)) return;
            auto again = weakly([this, launchID, meeting, service, before, nativeOnly, since] {
                watchForMeetingWindow(launchID, meeting, service, before, nativeOnly, since);
            });
            if (!content) {
                m_services.mainQueue.after(500ms, again);
                return;
            }
            std::vector<MeetingCaptureTarget::Window> windows;
            for (const auto& window : content->windows) {
                if (window.layer != 0 || window.application.applicationID.empty()) continue;
                windows.push_back({window.id, window.application.applicationID, window.title,
                                   static_cast<double>(window.frame.area())});
            }
            const auto chosen = MeetingCaptureTarget::choose(service, meeting.title, before, windows, nativeOnly);
            const WindowInfo* found = nullptr;
            if (chosen)
                for (const auto& window : content->windows)
                    if (window.id == chosen->id) found = &window;
            if (!found) {
                m_services.mainQueue.after(500ms, again);
                return;
            }
            auto scoped = RecordingSources::windowFilter(*found, *content);
            finishMeetingLaunch(launchID);
            m_pendingTitle = meeting.title;
            m_pendingMeetingIdentity = meeting.identity;
            Log::info("recording: meeting window ready; starting scoped capture");
            start({scoped.filter, false, scoped.application, scoped.window});
        });
    });
}

void RecordingController::startMeeting(std::optional<std::string> title, std::optional<MeetingIdentity> identity) {
    if (m_services.isApp && m_services.isApp() && !gate()) return;
    if (m_state != State::idle || m_meetingLaunchID) return;
    const std::uint64_t launch = ++m_lastLaunchID;
    beginMeetingLaunch(launch);
    m_indicator.showMeetingLaunch(localized("Choose the meeting window to record"));
    auto onPick = weakly([this, launch, title, identity](const CaptureFilter& filter) {
        if (!launchIsCurrent(launch)) return;
        finishMeetingLaunch(launch);
        if (filter.style != CaptureFilter::Style::window) return;
        m_pendingTitle = title;
        m_pendingMeetingIdentity = identity;
        m_services.mainQueue.post(weakly([this, filter] { start({filter, false, std::nullopt, std::nullopt}); }));
    });
    auto onEnd = weakly([this, launch] { finishMeetingLaunch(launch); });
    m_services.sourcePicker.present(true, onPick, onEnd);
}

void RecordingController::finishMeetingLaunch(std::uint64_t launchID) {
    if (m_meetingLaunchID != launchID) return;
    m_meetingLaunchID.reset();
    const bool busy = m_state != State::idle;
    m_window.model.calendarRecordingBusy = busy;
    m_window.model.changed.emit();
    if (m_services.updateStatus.busy() != busy) m_services.updateStatus.setBusy(busy);
    if (m_state == State::idle) m_marker.remove();
    m_indicator.hide();
    m_calls.scan();
    m_calendarReminders.update(now());
}

} // namespace tovrin
