#include "OrvelUI/Design/DesignRun.hpp"

namespace tovrin::design {

// The home's agenda at four window sizes, expanded and showing more, then without meetings in
// each of its three states; then the Calendars page of the settings window in each sample
// connection state.
SceneTask agendaPanelGroup(DesignRun& run) {
    constexpr double wait = 1.2;
    RecordingsModel& model = run.recordings->model;
    QWidget* window = run.recordingsWidget();
    const auto pose = [&model](bool expanded, int count) {
        model.previewAgendaExpanded = expanded;
        model.previewAgendaCount = count;
        model.changed();
    };
    co_await captureWindow("agenda-wide", window, *run.target, wait);
    if (window) window->setGeometry(40, 40, 1380, 480);
    co_await captureWindow("agenda-footer", window, *run.target, wait);
    if (window) window->setGeometry(80, 80, 900, 760);
    co_await captureWindow("agenda-narrow", window, *run.target, wait);
    pose(true, 2);
    co_await captureWindow("agenda-narrow-expanded", window, *run.target, wait);
    pose(true, 3);
    co_await captureWindow("agenda-narrow-three", window, *run.target, wait);
    pose(true, 2);
    if (window) window->setGeometry(80, 80, 820, 760);
    co_await captureWindow("agenda-minimum-expanded", window, *run.target, wait);
    pose(false, 2);
    if (window) window->setGeometry(40, 40, 1380, 850);
    const std::tuple<const char*, bool, bool> empties[] = {
        {"agenda-disconnected", false, false}, {"agenda-denied", false, true}, {"agenda-empty", true, false}};
    for (const auto& [name, connected, denied] : empties) {
        model.agenda.preview({}, connected, denied);
        co_await captureWindow(name, window, *run.target, wait);
    }

    // The settings window keeps an account of its own, released with it.
    auto account = AccountStore::preview(AccountStore::Preview::disconnected);
    auto settings = settingsWindow(run, *account);
    settings.controller->navigation().setPreviewLinear(true);
    settings.controller->navigation().setTab(SettingsTab::calendars);
    settings.controller->show();
    if (!settings.widget) co_return;
    co_await captureWindow("calendar-settings", settings.widget, *run.target, wait);
    const std::pair<CalendarPanePreview, const char*> states[] = {
        {CalendarPanePreview::disconnected, "disconnected"},
        {CalendarPanePreview::connecting, "connecting"},
        {CalendarPanePreview::expired, "expired"},
        {CalendarPanePreview::macDenied, "mac-denied"},
        {CalendarPanePreview::appleConnected, "apple-connected"},
        {CalendarPanePreview::appleConnecting, "apple-connecting"}};
    for (const auto& [preview, suffix] : states) {
        settings.controller->navigation().setCalendarPreview(preview);
        co_await captureWindow(std::string("calendar-settings-") + suffix, settings.widget, *run.target, wait);
    }
    settings.widget->hide();
}

// The agenda over four days: the day flaps held at three moments of their entrance, with
// reduced motion and in the compact agenda; then the entrance played for real, with how often
// it started and whether it ended when it should.
SceneTask allDaysGroup(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    CalendarFlapEntrance& flap = model.calendarFlap;
    QWidget* window = run.recordingsWidget();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::vector<AgendaMeeting> meetings = allDaysMeetings(*zone);
    model.agenda.preview(meetings, true, false);
    if (window) window->setGeometry(40, 40, 1380, 1150);

    for (const auto& [label, seconds] : {std::pair<const char*, double>{"start", 0}, {"mid", 0.456}, {"final", 2.0}}) {
        flap.setPreviewElapsed(seconds);
        co_await captureWindow(std::string("all-days-") + label, window, *run.target, 0.25);
    }
    flap.setPreviewReducedMotion(true);
    flap.setPreviewElapsed(0.456);
    co_await captureWindow("all-days-reduced", window, *run.target, 0.2);
    flap.setPreviewReducedMotion(false);
    flap.setPreviewElapsed(2.0);
    if (window) window->setGeometry(80, 80, 820, 1100);
    co_await captureWindow("all-days-compact-collapsed", window, *run.target, 0.25);
    model.previewAgendaExpanded = true;
    model.previewAgendaCount = static_cast<int>(meetings.size());
    model.changed();
    co_await captureWindow("all-days-compact-expanded", window, *run.target, 0.25);

    model.previewAgendaExpanded = false;
    model.changed();
    if (window) window->setGeometry(40, 40, 1380, 1150);
    flap.setPreviewElapsed(std::nullopt);

    AllDaysMeasurements measured;
    int starts = 0;
    bool current = true; // the value the entrance holds when subscribed is not a start
    Connection counting = flap.subscribeStarted([&starts, &current](std::optional<Clock::WallTime> started) {
        if (std::exchange(current, false)) return;
        countStarts(started, starts);
    });
    if (window) {
        window->raise();
        window->activateWindow();
    }
    flap.arm(run.recordings->flapWindow());
    flap.play(false, true);
    co_await run.timers.sleep(0.15);
    for (int header = 0; header < 4; ++header) flap.play(false, true);
    co_await run.timers.sleep(0.25);
    measured.runningAfterFourHeaders = flap.started().has_value();
    measured.activeAtMid = QGuiApplication::applicationState() == Qt::ApplicationActive && window &&
                           QApplication::activeWindow() == window->window();
    co_await captureWindow("all-days-live-mid", window, *run.target, 0);
    co_await run.timers.sleep(0.65);
    co_await captureWindow("all-days-live-final", window, *run.target, 0);
    measured.settledAfterCycle = !flap.started().has_value();
    measured.initialStarts = starts;

    model.agenda.refresh(run.clock.now());
    for (int header = 0; header < 4; ++header) flap.play(false, std::nullopt);
    measured.refreshExtraStarts = starts - measured.initialStarts;
    flap.arm(run.recordings->flapWindow());
    co_await run.timers.sleep(0.12);
    meetings.front().title = "Updated review";
    model.agenda.preview(meetings, true, false);
    measured.dataChangeSettled = !flap.started().has_value();
    counting.reset();

    writeDesignReport(run.out, "all-days-" + run.target->variant + ".json", allDaysReport(measured));
}

// The day flap held at each moment of its entrance, wide and compact, with reduced motion and
// for a few dates; then the entrance let run for real while the agenda is refreshed and the
// window closed, hidden and shown again, counting how often it starts.
SceneTask flapMotionGroup(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    CalendarFlapEntrance& flap = model.calendarFlap;
    QWidget* window = run.recordingsWidget();
    const auto frame = [window](int x, int y, int width, int height) {
        if (!window) return;
        window->setGeometry(x, y, width, height);
        window->repaint();
    };
    const auto held = [&flap](int ms) { flap.setPreviewElapsed(ms / 1000.0); };

    flap.setPreviewElapsed(0.0);
    co_await captureWindow("flap-ready", window, *run.target, 0.4);
    std::vector<int> wide = flapEveryFiftyMS();
    for (int ms : flapPoseMS()) wide.push_back(ms);
    for (int ms : wide) {
        held(ms);
        co_await captureWindow("flap-" + std::to_string(ms) + "ms", window, *run.target, 0.08);
    }
    flap.setPreviewReducedMotion(true);
    flap.setPreviewElapsed(0.365);
    co_await captureWindow("flap-reduced", window, *run.target, 0.15);

    flap.setPreviewReducedMotion(false);
    flap.setPreviewElapsed(2.0);
    frame(80, 80, 820, 760);
    co_await captureWindow("flap-compact-collapsed", window, *run.target, 0.2);
    for (int ms : flapCompactMS()) {
        held(ms);
        co_await captureWindow("flap-compact-" + std::to_string(ms) + "ms", window, *run.target, 0.08);
    }
    flap.setPreviewElapsed(2.0);
    model.previewAgendaExpanded = true;
    model.changed();
    co_await captureWindow("flap-compact-expanded", window, *run.target, 0.2);

    model.previewAgendaExpanded = false;
    model.changed();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    model.agenda.preview({flapDayMeeting("new-year", 1, *zone)}, true, false);
    co_await captureWindow("flap-new-year", window, *run.target, 0.2);
    for (int day : {10, 31}) {
        model.agenda.preview({flapDayMeeting("day-" + std::to_string(day), day, *zone)}, true, false);
        co_await captureWindow("flap-day-" + std::to_string(day), window, *run.target, 0.2);
    }
    // Tomorrow's two meetings of the common three (the third falls on the day after).
    std::vector<AgendaMeeting> tomorrow = sampleAgendaMeetings(SampleData::sampleStart(*zone, run.clock.now(), -1, 0, 0));
    tomorrow.resize(2);
    model.agenda.preview(tomorrow, true, false);
    frame(40, 40, 1380, 850);
    co_await captureWindow("flap-tomorrow", window, *run.target, 0.2);

    // The live entrance. Its samples are timed by uptime: a wall clock held still for stable
    // pictures would give every sample the same moment.
    const auto moment = [&run] { return Date(std::chrono::duration_cast<Date::duration>(run.clock.uptime())); };
    flap.setPreviewElapsed(std::nullopt);
    const Date liveStart = moment();
    FlapMotionMeasurements measured;
    bool subscribing = true; // the value the entrance holds when subscribed is not a sample
    Connection sampling = flap.subscribeStarted([&](std::optional<Clock::WallTime> started) {
        if (std::exchange(subscribing, false)) return;
        measured.transitions.push_back(motionSample(started.has_value(), moment(), liveStart));
    });
    const auto starts = [&measured] { return static_cast<int>(runningSampleCount(measured.transitions)); };

    flap.arm(run.recordings->flapWindow());
    co_await captureWindow("flap-live-settled", window, *run.target, 1.25);
    const auto settledAfter = std::chrono::duration_cast<std::chrono::milliseconds>(moment() - liveStart).count();
    run.log.append("entrance settled after " + std::to_string(settledAfter) +
                   " ms: " + (flap.started() ? "false" : "true"));
    model.agenda.preview(tomorrow, true, false);
    co_await captureWindow("flap-refresh-settled", window, *run.target, 0.2);
    measured.initialStarts = starts();

    model.agenda.refresh(run.clock.now());
    flap.play(false, std::nullopt);
    if (window) {
        window->raise();
        window->activateWindow();
    }
    co_await run.timers.sleep(0.1);
    measured.refreshFocusReconstructNewStarts = starts() - measured.initialStarts;

    // Closing only hides the window; showing it again arms the entrance anew.
    if (window) window->close();
    run.recordings->show(std::nullopt, std::nullopt, false);
    co_await captureWindow("flap-reopened-settled", window, *run.target, 1.1);
    measured.reopenNewStarts = starts() - measured.initialStarts;

    flap.arm(run.recordings->flapWindow());
    co_await run.timers.sleep(0.18);
    if (window) window->hide();
    co_await run.timers.sleep(0.02);
    measured.backgroundSettled = !flap.started().has_value();
    const int beforeReduced = starts();

    flap.setPreviewReducedMotion(true);
    run.recordings->show(std::nullopt, std::nullopt, false);
    co_await captureWindow("flap-reduced-opening", window, *run.target, 0.04);
    measured.reducedMotionNewStarts = starts() - beforeReduced;
    sampling.reset();

    const double scale = window ? window->devicePixelRatioF() : 1.0;
    writeDesignReport(run.out, "motion-" + run.target->variant + ".json", flapMotionReport(measured, scale));
    flap.setPreviewReducedMotion(false);
}

// What every agenda group starts from: the home with three sample meetings, the window wide.
SceneTask agendaGroup(DesignRun& run, DesignGroup group) {
    run.recordings->model.show(RecordingsPlace::home);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const std::int64_t daysAgo = group == DesignGroup::agenda ? 0 : -1;
    const Date base = SampleData::sampleStart(*zone, run.clock.now(), daysAgo, 0, 0);
    run.recordings->model.agenda.preview(sampleAgendaMeetings(base), true, false);
    if (QWidget* window = run.recordingsWidget()) window->setGeometry(40, 40, 1380, 850);
    if (group == DesignGroup::agenda) co_await agendaPanelGroup(run);
    else if (group == DesignGroup::agendaDays) co_await allDaysGroup(run);
    else co_await flapMotionGroup(run);
}

} // namespace tovrin::design
