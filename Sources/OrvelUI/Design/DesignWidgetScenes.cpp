#include "OrvelUI/Design/DesignRun.hpp"

namespace tovrin::design {

// Whether `window` is among the windows a recording could be made of, waiting at most 5 s
// for it to be listed; writes what it found as "meeting-filter-probe.json".
SceneTask probeMeetingFilter(DesignRun& run, QWidget* window) {
    bool listed = false;
    int waitedMS = 0;
    // Offscreen nothing is ever listed: there is no desktop to list it.
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        std::unique_ptr<X11ScreenSource> source;
        try {
            source = std::make_unique<X11ScreenSource>();
        } catch (const std::exception&) {
        }
        const auto id = static_cast<std::uint64_t>(window->winId());
        while (source && !listed && waitedMS < 5000) {
            for (const auto& info : source->shareableContent(WindowScope::onScreenOnly).windows)
                if (static_cast<std::uint64_t>(info.id) == id) listed = true;
            if (listed) break;
            co_await run.timers.sleep(0.1);
            waitedMS += 100;
        }
    }
    writeDesignReport(run.out, "meeting-filter-probe.json",
                      Json{{"listed", listed}, {"waitedMS", waitedMS}, {"window", "recordings"}});
}

// One feed of the pill's meters, then a pause longer than the meters' interval. The meters time
// their levels by the scene clock, so every feed adds one bar to each level list however late
// a loaded machine runs the feeds.
SceneTask feedWidgetLevels(DesignRun& run, RecordingIndicator& indicator, float microphone, float system) {
    run.queue.post([&indicator, microphone] { indicator.microphoneLevel(microphone); });
    run.queue.post([&indicator, system] { indicator.systemLevel(system); });
    co_await run.timers.sleep(0.065);
}

QWidget* panelWidget(RecordingIndicator& indicator) { return dynamic_cast<QWidget*>(indicator.panel()); }

SceneTask capturePanel(DesignRun& run, RecordingIndicator& indicator, std::string name, double wait) {
    // Without a panel the picture is left out, log line and all.
    if (QWidget* panel = panelWidget(indicator)) co_await captureWindow(std::move(name), panel, *run.target, wait);
}

// The reminder fading in and out: its alpha sampled at fixed moments (with a picture of each
// moment while it comes in), every fade step the pill reports through four scenarios, then the
// same pill with reduced motion, which must settle at once. Closes with the settings window on
// its calendars page.
SceneTask widgetFadeScenes(DesignRun& run, RecordingIndicator& indicator, const AgendaMeeting& meeting) {
    // Times are taken by uptime: the wall clock may be held still for stable pictures.
    const auto seconds = [&run] { return secondsOf(run.clock.uptime()); };
    const auto ms = [](double value) { return static_cast<std::int64_t>(std::trunc(value * 1000.0)); };

    indicator.showMeetingReminder(meeting);
    co_await capturePanel(run, indicator, "widget-meeting-reduced", 0);

    indicator.hide();
    indicator.previewReducedMotion = false;
    indicator.applyPreviewMotion();
    WidgetMotionMeasurements measured;
    indicator.showMeetingReminder(meeting);
    IndicatorPanel* const reference = indicator.panel();
    QWidget* const referenceWidget = panelWidget(indicator);
    const bool sampling = reference && referenceWidget;
    if (sampling) {
        const double enterStart = seconds();
        int index = 0;
        for (double at : {0.0, 0.03, 0.06, 0.09, 0.12, 0.18}) {
            if (const double left = at - (seconds() - enterStart); left > 0) co_await run.timers.sleep(left);
            // A panel read before its first frame is black: the sample is taken when it has one.
            co_await untilFirstFrame(referenceWidget, run.timers);
            const double elapsed = seconds() - enterStart;
            const std::string name =
                "widget-enter-sample-" + std::to_string(index++) + "-" + run.target->variant + ".png";
            measured.frames.push_back(Json{{"phase", "enter"},
                                           {"requestedMS", ms(at)},
                                           {"elapsedMS", ms(elapsed)},
                                           {"alpha", reference->alpha()},
                                           {"capture", name}});
            // The picture shows the pill whatever its alpha: the sample says how far it was.
            const WindowPicture picture = captureImage(*referenceWidget);
            if (picture.png) keepPicture(*run.target, name, *picture.png);
            run.log.append(name + ": " + picture.way + ", alpha sampled at " + std::to_string(ms(elapsed)) + "ms");
        }

        indicator.hide();
        const double exitStart = seconds();
        for (double at : {0.0, 0.06, 0.12, 0.18}) {
            if (const double left = at - (seconds() - exitStart); left > 0) co_await run.timers.sleep(left);
            measured.frames.push_back(Json{{"phase", "exit"},
                                           {"targetMS", ms(at)},
                                           {"elapsedMS", ms(seconds() - exitStart)},
                                           {"alpha", reference->alpha()},
                                           {"visible", reference->isVisible()}});
        }
        indicator.previewReducedMotion = true;
        indicator.applyPreviewMotion();
        indicator.hide();
        indicator.previewReducedMotion = false;
        indicator.applyPreviewMotion();

        // Every fade step from here on lands in the timeline, with the scenario it belongs to.
        std::string scenario = "entry";
        double scenarioStart = seconds();
        indicator.previewFadeSample = [&](const std::string& edge, double elapsed, double alpha, bool visible,
                                          const std::string& mode) {
            recordFadeSample(measured.timeline, scenario, scenarioStart, seconds(),
                             {.edge = edge, .seconds = elapsed, .alpha = alpha, .visible = visible, .mode = mode});
        };
        const auto begin = [&](const char* label) {
            scenario = label;
            scenarioStart = seconds();
        };
        indicator.showMeetingReminder(meeting);
        co_await run.timers.sleep(0.18);
        begin("exit");
        indicator.hide();
        co_await run.timers.sleep(0.18);
        begin("prepare-acceptance");
        indicator.showMeetingReminder(meeting);
        co_await run.timers.sleep(0.18);
        int records = 0;
        indicator.prepareMeetingReminderAction = [&records, &indicator](MeetingReminderAction action) {
            return fixtureRecordAction(action, records, indicator);
        };
        begin("acceptance");
        indicator.acceptMeetingReminder(MeetingReminderAction::record);
        co_await run.timers.sleep(0.3);

        // With reduced motion nothing waits: the pill is up or gone the moment it is told.
        begin("reduced-exit");
        indicator.previewReducedMotion = true;
        indicator.applyPreviewMotion();
        indicator.hide();
        begin("reduced-entry");
        indicator.showMeetingReminder(meeting);
        begin("reduced-acceptance");
        indicator.acceptMeetingReminder(MeetingReminderAction::record);
        measured.singlePanelReused = indicator.panel() == reference;
        measured.immediateReducedVisible = reference->isVisible() && reference->alpha() == 1.0;
        begin("reduced-final-exit");
        indicator.hide();
        measured.immediateReducedHidden = !reference->isVisible();
        indicator.previewFadeSample = nullptr;
        indicator.prepareMeetingReminderAction = nullptr;
        measured.fixtureRecordActions = records;
        writeDesignReport(run.out, "widget-motion-" + run.target->variant + ".json", widgetMotionReport(measured));
    }

    auto account = AccountStore::preview(AccountStore::Preview::disconnected);
    auto settings = settingsWindow(run, *account);
    settings.controller->navigation().setPreviewLinear(true);
    settings.controller->show();
    if (!settings.widget) co_return;
    settings.controller->navigation().setTab(SettingsTab::calendars);
    if (QLayout* layout = settings.widget->layout()) layout->activate();
    co_await captureWindow("widget-settings", settings.widget, *run.target, 0.4);
    settings.widget->close();
}

SceneTask meetingWidgetsGroup(DesignRun& run) {
    if (run.target->variant == "light") co_await probeMeetingFilter(run, run.recordingsWidget());

    QtIndicatorSurfaces surfaces;
    RecordingIndicator indicator(RecordingIndicator::Placement::recording, true,
                                 {.mainQueue = run.queue, .clock = run.clock, .defaults = run.defaults,
                                  .surfaces = surfaces.surfaces(), .levelClock = &run.sceneClock});
    indicator.previewReducedMotion = true;
    indicator.applyPreviewMotion();
    indicator.showRecording("Microsoft Teams", true, true, false);
    indicator.update(AudioHealth::ok, 754);
    for (int n = 0; n < 30; ++n) {
        const float step = static_cast<float>(n);
        co_await feedWidgetLevels(run, indicator, std::fabs(std::sin(step / 3.0f)) * 0.15f + 0.04f,
                                  std::fabs(std::cos(step / 4.0f)) * 0.1f + 0.03f);
    }
    co_await capturePanel(run, indicator, "widget-recording", 0.25);
    indicator.previewReducedMotion = false;
    indicator.applyPreviewMotion();
    co_await capturePanel(run, indicator, "widget-waveform-normal-paired", 0);
    indicator.previewReducedMotion = true;
    indicator.applyPreviewMotion();
    co_await capturePanel(run, indicator, "widget-waveform-reduced-paired", 0);
    indicator.update(AudioHealth::silent, 95);
    co_await capturePanel(run, indicator, "widget-recording-warning", 0.35);

    struct LevelState {
        const char* name;
        bool microphone;
        bool systemAudio;
        float level;
        double elapsed;
    };
    const LevelState states[] = {{"high", true, true, 1.0f, 3599},
                                 {"silent", true, true, 0.0f, 0},
                                 {"mic-only", true, false, 0.6f, 3600},
                                 {"system-only", false, true, 0.6f, 754}};
    for (const auto& state : states) {
        indicator.showRecording("Microsoft Teams · Revisión de planificación del equipo", state.microphone,
                                state.systemAudio, false);
        indicator.update(state.level == 0 ? AudioHealth::silent : AudioHealth::ok, state.elapsed);
        for (int count = 0; count < 23; ++count) co_await feedWidgetLevels(run, indicator, state.level, state.level);
        co_await capturePanel(run, indicator, std::string("widget-waveform-") + state.name, 0.1);
    }
    // The waveform's motion frame by frame, with when each frame's picture was done.
    indicator.showRecording("Microsoft Teams", true, true, false);
    indicator.update(AudioHealth::ok, 754);
    Json frames = Json::array();
    const double start = secondsOf(run.clock.uptime());
    for (int n = 0; n < 22; ++n) {
        const float step = static_cast<float>(n);
        co_await feedWidgetLevels(run, indicator, std::fabs(std::sin(step / 3.0f)) * 0.8f + 0.1f,
                                  std::fabs(std::cos(step / 4.0f)) * 0.7f + 0.1f);
        if (!panelWidget(indicator)) continue;
        char name[32];
        std::snprintf(name, sizeof name, "widget-waveform-frame-%02d", n);
        co_await capturePanel(run, indicator, name, 0);
        frames.push_back(Json{{"frame", n}, {"elapsed", secondsOf(run.clock.uptime()) - start}});
    }
    writeDesignReport(run.out, "waveform-motion-" + run.target->variant + ".json",
                      Json{{"sampleInterval", 0.06}, {"frames", frames}});
    // The meeting states: opening a meeting, the offer of a call, then six reminders.
    indicator.showMeetingLaunch(localized("Opening meeting…"));
    co_await capturePanel(run, indicator, "widget-opening-meeting", 0.25);
    indicator.showOffer("Teams");
    co_await capturePanel(run, indicator, "widget-call-offer", 0.25);
    const Date now = run.clock.now();
    AgendaMeeting base;
    base.id = "widget-sample";
    base.title = "Revisión de producto";
    base.start = now + std::chrono::seconds(45);
    base.end = now + std::chrono::seconds(1845);
    base.calendar = "Kelvane";
    base.joinURL = "https://teams.microsoft.com/l/meetup-join/preview";
    std::vector<std::pair<std::string, AgendaMeeting>> reminders{{"meeting", base}};
    reminders.emplace_back("meeting-long", base);
    reminders.back().second.title = "Revisión de la visibilidad online de los filtros de formación y planificación de "
                                    "las próximas entregas";
    reminders.emplace_back("meeting-no-link", base);
    reminders.back().second.joinURL.reset();
    reminders.emplace_back("meeting-empty-title", base);
    reminders.back().second.title.clear();
    reminders.emplace_back("meeting-now", base);
    reminders.back().second.start = run.clock.now() - std::chrono::seconds(5);
    reminders.emplace_back("meeting-started", base);
    reminders.back().second.start = run.clock.now() - std::chrono::seconds(125);
    for (const auto& [name, meeting] : reminders) {
        indicator.showMeetingReminder(meeting);
        co_await capturePanel(run, indicator, "widget-" + name, 0.25);
    }
    co_await widgetFadeScenes(run, indicator, base);
    if (QWidget* panel = panelWidget(indicator)) panel->hide();
}

// A live transcription that hears nothing: the sample meeting's turns are set directly.
class QuietLiveSession final : public LiveMeeting::Session {
public:
    std::vector<RecordingTranscript::Segment> segments() const override { return {}; }
    double committedEnd() const override { return 0; }
    const AudioTimeline& timeline() const override { return m_timeline; }
    void setEager(bool) override {}

private:
    AudioTimeline m_timeline;
};

// The recording pill as a dictating user sees it beside the dictation pill, then the
// recordings window's home, two settings pages and the first-run setup with the fn key.
SceneTask recordingPillScenes(DesignRun& run) {
    QtIndicatorSurfaces surfaces;
    RecordingIndicator indicator(RecordingIndicator::Placement::recording, false,
                                 {.mainQueue = run.queue, .clock = run.clock, .defaults = run.defaults,
                                  .surfaces = surfaces.surfaces(), .levelClock = &run.sceneClock});
    indicator.showRecording("Firefox", true, true, false);
    indicator.update(AudioHealth::ok, 754);
    for (int n = 0; n < 40; ++n) {
        const float step = static_cast<float>(n);
        const float microphone = n == 0 ? 0.02f : std::fabs(std::sin(step / 3.0f)) * 0.2f + 0.02f;
        const float system = n == 0 ? 0.12f : std::fabs(std::cos(step / 4.0f)) * 0.1f + 0.02f;
        co_await feedWidgetLevels(run, indicator, microphone, system);
    }
    co_await capturePanel(run, indicator, "pill-recording", 0.8);
    co_await capturePanel(run, indicator, "pill-recording-dim", 0.9);

    // The live transcript beside the pill: a sample meeting in Spanish with a pending speaker.
    using Who = LiveSpeakers::Who;
    auto meeting = std::make_shared<LiveMeeting>(LiveMeeting::Services{run.queue, run.clock}, "design-sample",
                                                 std::make_shared<QuietLiveSession>(), nullptr,
                                                 std::vector<std::string>{});
    const std::string colleagueA = "Lucía Ferrer";
    const std::string colleagueB = "Tomás Ibarra";
    meeting->showSample(
        sampleTurns({{Who::other(colleagueA), "Vale, entonces el portal de clientes lo dejamos para la semana que viene."},
                     {Who::me(), "Sí, yo acabo hoy la subida de propuestas y os la paso para que la probéis."},
                     {Who::other(colleagueB), "Perfecto. Yo sigo con el admin, me falta la parte de permisos."},
                     {Who::other(colleagueA), "¿Lo tendrías para el jueves? Así lo enseñamos en la demo."},
                     {Who::me(), "Para el jueves seguro."}}),
        Who::other(colleagueB), 2);
    indicator.setLiveMeeting(meeting);
    indicator.showTranscript();
    if (auto* transcript = dynamic_cast<QWidget*>(indicator.transcriptPanel()))
        co_await captureWindow("pill-transcript", transcript, *run.target, 1.0);
    indicator.setLiveMeeting(nullptr);

    indicator.showRecording("Built-in Microphone", true, false, true);
    indicator.update(AudioHealth::ok, 42);
    for (int n = 0; n < 30; ++n) {
        const float level = n == 0 ? 0.05f : std::fabs(std::sin(static_cast<float>(n) / 2.0f)) * 0.25f + 0.05f;
        run.queue.post([&indicator, level] { indicator.microphoneLevel(level); });
        co_await run.timers.sleep(0.065);
    }
    co_await capturePanel(run, indicator, "pill-voice-note", 0.6);
    indicator.showRecording("Firefox", true, false, false);
    indicator.update(AudioHealth::silent, 95);
    co_await capturePanel(run, indicator, "pill-recording-silent", 0.6);
    indicator.hide();
    indicator.showOffer("Teams");
    co_await capturePanel(run, indicator, "pill-call-offer", 0.6);
    indicator.hide();

    run.recordings->model.show(RecordingsPlace::home);
    co_await captureWindow("dictation-home", run.recordingsWidget(), *run.target, 1.6);
    co_await dictationPages(run);

    auto account = AccountStore::preview(AccountStore::Preview::connected, run.clock.now());
    auto settings = settingsWindow(run, *account);
    settings.controller->show();
    if (settings.widget) {
        settings.widget->move(120, 120);
        for (const auto& [tab, name] : {std::pair<SettingsTab, const char*>{SettingsTab::dictation, "settings-dictation"},
                                        {SettingsTab::general, "settings-general"}}) {
            settings.controller->navigation().setTab(tab);
            co_await captureWindow(name, settings.widget, *run.target, 1.4);
        }
        settings.widget->close();
    }

    // The first-run view shows the key the store holds, so the fn key is saved in the sample
    // settings for this one picture and the former key put back after it.
    const Settings before = run.store.current();
    Settings firstRun = before;
    firstRun.hotkey.key = HotkeyKey::fn;
    firstRun.hotkey.chord.reset();
    firstRun.hotkey.combo.reset();
    run.store.save(firstRun);
    {
        auto welcome = welcomeWindow(run, AccountStore::Preview::disconnected, OnboardingStep::setup, 0, 900, firstRun);
        co_await captureWindow("welcome", welcome.window.get(), *run.target, 1.0);
        welcome.window->close();
    }
    Settings after = run.store.current();
    after.hotkey = before.hotkey;
    run.store.save(after);
}

// A finished dictation of the samples: three seconds, forty characters.
DictationResult sampleDictation(DeliveryOutcome outcome, std::optional<std::string> noteID, std::string app) {
    DictationResult result;
    result.captureDuration = 3.0;
    result.transcriptionTime = 0.4;
    result.charCount = 40;
    result.transcriber = TranscriberTimings{};
    result.outcome = outcome;
    result.noteID = std::move(noteID);
    result.app = std::move(app);
    return result;
}

SceneTask dictationGroup(DesignRun& run) {
    QtIndicatorSurfaces surfaces;
    RecordingIndicator indicator(RecordingIndicator::Placement::dictation, false,
                                 {.mainQueue = run.queue, .clock = run.clock, .defaults = run.defaults,
                                  .surfaces = surfaces.surfaces(), .levelClock = &run.sceneClock});
    indicator.dictationStarted();
    indicator.setTarget("Slack", false, 0);
    for (int n = 0; n < 40; ++n) {
        const float level = n == 0 ? 0.02f : std::fabs(std::sin(static_cast<float>(n) / 3.0f)) * 0.2f + 0.02f;
        run.queue.post([&indicator, level] { indicator.microphoneLevel(level); });
        co_await run.timers.sleep(0.065);
    }
    co_await capturePanel(run, indicator, "pill-dictating", 0.8);
    indicator.setTarget("File Manager", true, 0);
    co_await capturePanel(run, indicator, "pill-dictating-note", 0.6);
    indicator.setTarget("Notes", false, 0);
    indicator.setHotkey(DictationTrigger(HotkeyKey::fn).displayName());
    indicator.dictationLocked();
    co_await capturePanel(run, indicator, "pill-hands-free", 0.6);
    indicator.setTarget("Slack", false, 0);
    indicator.dictationTranscribing();
    co_await capturePanel(run, indicator, "pill-transcribing", 0.6);

    const std::optional<std::string> note = run.voiceNoteID;
    const std::pair<const char*, DictationResult> finished[] = {
        {"pill-pasted", sampleDictation(DeliveryOutcome::pasted(), std::nullopt, "Slack")},
        {"pill-saved", sampleDictation(DeliveryOutcome::savedAsNote(), note, "File Manager")},
        {"pill-saved-asleep", sampleDictation(DeliveryOutcome::saved(SaveReason::asleep), note, "Mail")},
        {"pill-saved-secure", sampleDictation(DeliveryOutcome::saved(SaveReason::secureField), note, "Mail")}};
    for (const auto& [name, result] : finished) {
        indicator.dictationFinished(result);
        co_await capturePanel(run, indicator, name, 0.6);
    }
    indicator.showError(DeliveryError(DeliveryError::Case::focusChanged).userMessage(), std::nullopt, 4);
    co_await capturePanel(run, indicator, "pill-copied", 0.6);
    indicator.hide();
    co_await recordingPillScenes(run);
}

} // namespace tovrin::design
