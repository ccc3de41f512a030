#include "OrvelCore/Recording/RecordingController.hpp"

#include <algorithm>

#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/Microphones.hpp"
#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Evidence/EvidenceItem.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/RecordingWriter.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

constexpr std::uint32_t recordShortcutID = 1;
constexpr std::uint32_t pickShortcutID = 2;
constexpr std::uint32_t audioShortcutID = 3;

} // namespace

std::string_view RecordingController::stateName(State state) {
    switch (state) {
    case State::idle: return "idle";
    case State::starting: return "starting";
    case State::recording: return "recording";
    case State::stopping: return "stopping";
    }
    return "idle";
}

std::string RecordingController::sourceLabel(const std::string& name, bool withCallAudio) {
    return withCallAudio ? localizedFormat("%@ with call audio", {name}) : localizedFormat("%@ · mic only", {name});
}

RecordingController::RecordingController(Services services)
    : m_services(std::move(services))
    , m_alerts(m_services.alerts, m_services.notifications,
               RecordingAlerts::Hooks{.openSettings = &Permissions::perform, .relaunch = m_services.relaunch})
    , m_marker(m_services.clock, m_services.environment)
    , m_indicator(RecordingIndicator::Placement::recording, false,
                  {.mainQueue = m_services.mainQueue,
                   .clock = m_services.clock,
                   .defaults = m_services.defaults,
                   .surfaces = m_services.indicatorSurfaces ? *m_services.indicatorSurfaces : m_noSurfaces})
    , m_calls(m_services.mainQueue, m_services.clock, m_services.microphoneUsers, m_services.screens)
    , m_calendarReminders(m_services.mainQueue, m_services.clock, m_services.defaults)
    , m_window(RecordingsWindow::Services{.mainQueue = m_services.mainQueue,
                                          .clock = m_services.clock,
                                          .access = m_services.access,
                                          .team = m_services.team,
                                          .settings = m_services.settings,
                                          .library = m_services.library,
                                          .live = m_services.live,
                                          .environment = m_services.environment}) {
    m_window.model.startListing = m_services.startListing;
    wire();
}

RecordingController::~RecordingController() {
    m_alive.reset();
    if (m_ticker) m_services.mainQueue.cancel(*m_ticker);
    if (m_permissionTimer) m_services.mainQueue.cancel(*m_permissionTimer);
}

void RecordingController::wire() {
    auto& menu = m_services.menuBar;
    auto& model = m_window.model;
    const Settings& settings = m_services.settings.current();

    model.defaults = &m_services.defaults;
    model.isShared = [&team = m_services.team](const RecordingInfo& info) {
        return isSharedWithCurrentTeam(info, &team);
    };

    menu.onToggleRecording = weakly([this] { toggle("menu"); });
    menu.onToggleSystemAudio = weakly([this] { toggleSystemAudio(); });
    menu.onRecentAction = weakly([this](const MenuAction& action) { performRecentAction(action); });
    menu.onRecordMeeting = weakly([this](const std::string& id) { recordMeeting(id); });

    model.agenda.onChange = weakly([this](const std::vector<AgendaMeeting>& meetings) { agendaChanged(meetings); });
    model.onRecordMeeting = weakly([this](const AgendaMeeting& meeting) {
        if (m_state == State::idle) recordMeeting(meeting);
    });

    const auto alive = aliveToken();
    m_calendarReminders.enabled = [this, alive] {
        if (!this->alive(alive) || !accountAllows()) return false;
        return m_services.settings.current().recording.calendarMeetingReminders;
    };
    m_calendarReminders.blocked = [this, alive] {
        if (!this->alive(alive)) return true;
        const bool offerShown =
            m_indicator.isShowingOffer();
        return m_state != State::idle || m_meetingLaunchID.has_value() || (isDictating && isDictating()) || offerShown;
    };
    m_calendarReminders.onShow = weakly([this](const AgendaMeeting& meeting) {
        m_indicator.showMeetingReminder(meeting);
        m_calls.scan();
    });
    m_calendarReminders.onHide = weakly([this] {
        if (m_indicator.model.mode().kind == IndicatorModel::Mode::Kind::meeting) m_indicator.hide();
        m_calls.scan();
    });

    m_indicator.prepareMeetingReminderAction = [this, alive](MeetingReminderAction action) -> std::function<void()> {
        if (!this->alive(alive)) return nullptr;
        return meetingReminderAction(action);
    };
    m_indicator.onStop = weakly([this] { toggle("pill"); });
    m_indicator.onCancelMeetingLaunch = weakly([this] { cancelMeetingLaunch(); });
    m_indicator.onCopy = weakly([this] {
        if (m_lastSaved) copyFileOf(m_lastSaved->id, m_lastSaved->videoFile);
    });
    m_indicator.onReveal = weakly([this] {
        if (m_lastSaved) m_services.workspace.reveal(mediaFile(*m_lastSaved));
    });

    m_pickShortcut = m_services.shortcuts.registerShortcut(
        ShortcutSettings::pickShortcut, pickShortcutID,
        weakly([this] { onShortcut(ShortcutSettings::pickShortcut, pickShortcutID); }));
    registerShortcuts(settings.shortcuts.record, settings.shortcuts.recordAudio);

    menu.onPickAndRecord = weakly([this] { pick("menu"); });
    menu.onRecordAudio = weakly([this] { recordAudio("menu"); });

    m_urlHandler = std::make_unique<RecordingURLHandler>(
        weakly([this](RecordingURLHandler::Command command, RecordingURLHandler::Origin origin) {
            handleURLCommand(command, origin);
        }));
    m_urlHandler->onOpen = weakly([this](std::optional<std::string> recording, std::optional<double> seek, bool team) {
        m_window.show(std::move(recording), seek, team, RecordingsWindow::Origin::link);
    });
    m_urlHandler->onJoin = weakly([this](const std::string& url) {
        if (!m_services.settings.current().team.joinLinks) {
            Log::info("team: join link ignored (team.joinLinks is off)");
            return;
        }
        if (showJoinTeam) showJoinTeam(url);
    });

    m_services.pipeline.onChange = weakly([this] { refreshRecordings(); });

    model.onRedo = weakly([this](const std::string& id) {
        if (!isBusy(id)) m_services.pipeline.redo(id);
    });
    model.onRedoNotes = weakly([this](const std::string& id) {
        if (!isBusy(id)) m_services.pipeline.redoNotes(id);
    });
    model.onSetUpTeam = weakly([this] {
        if (showTeamStorage) showTeamStorage();
    });
    model.onRecord = weakly([this] { pick("Home"); });
    model.onRecordScreen = weakly([this] { toggle("Home"); });
    model.onRecordAudio = weakly([this] { recordAudio("Home"); });
    model.onOpenDictationSettings = weakly([this] { m_services.menuBar.perform(MenuAction::Kind::dictate); });
    model.onOpenSettings = weakly([this] {
        if (onOpenSettings) onOpenSettings();
    });
    model.onOpenIntegrations = weakly([this] {
        if (onOpenIntegrations) onOpenIntegrations();
    });
    model.onOpenCalendars = weakly([this] {
        if (onOpenCalendars) onOpenCalendars();
    });
    model.onOpenRecordingSettings = weakly([this] {
        if (onOpenRecordingSettings) onOpenRecordingSettings();
    });
    model.onInvite = [this, alive](std::function<void(std::optional<std::string>)> done) {
        if (!this->alive(alive)) return done(std::nullopt);
        m_services.team.inviteLink(std::move(done));
    };
    model.onListMembers = [this, alive](std::function<void(std::optional<std::vector<std::string>>)> done) {
        if (!this->alive(alive)) return done(std::nullopt);
        m_services.team.memberNames(std::move(done));
    };
    model.onCountMembers = [this, alive](std::function<void(std::optional<int>)> done) {
        if (!this->alive(alive)) return done(std::nullopt);
        m_services.team.memberCount(std::move(done));
    };
    model.onManageTeam = weakly([this] {
        if (showJoinTeam) showJoinTeam(std::nullopt);
    });
    model.onOpenPlans = weakly([this] {
        if (const auto url = m_services.team.plansURL()) m_services.workspace.openURL(*url);
    });
    model.onTitleChanged = weakly([this](const std::string& id) { m_services.team.pushRecord(id, [] {}); });
    model.onShare = weakly([this](const std::string& id, bool shared) { share(id, shared); });

    m_services.pipeline.onTranscriptImproved =
        weakly([this](const std::string& id) { m_services.team.recordDidChange(id, [] {}); });
    m_services.pipeline.onFinished = weakly([this](const std::string& id, bool notesOnly) { finished(id, notesOnly); });

    menu.onOpenTeamStorage = weakly([this] {
        if (showTeamStorage) showTeamStorage();
    });
    menu.onOpenJoinTeam = weakly([this] {
        if (showJoinTeam) showJoinTeam(std::nullopt);
    });
    menu.onOpenRecordings = weakly([this] { m_window.show(std::nullopt, std::nullopt, false); });

    m_services.pipeline.onSummaryReady = weakly([this](const RecordingInfo& record) { summaryReady(record); });

    menu.microphoneChoices = [this, alive]() -> std::vector<MenuBarController::MicrophoneChoice> {
        if (!this->alive(alive)) return {};
        return microphoneChoices();
    };
    menu.onSelectMicrophone = weakly([this](const std::optional<std::string>& id) { selectMicrophone(id); });
    menu.setMicrophone(microphoneName().value_or(localized("System Default")));

    menu.onFixRecording = weakly([this] { fixRecording(); });
    model.onFixRecording = weakly([this] { fixRecording(); });

    menu.update([](MenuBarState& state) { state.recordingAvailable = true; });
    menu.update([&](MenuBarState& state) { state.joinTeam = settings.team.joinLinks; });
    menu.update([&](MenuBarState& state) { state.systemAudio = settings.recording.systemAudio; });

    refreshRecents();

    m_services.pipeline.onPreparingChange = weakly([this](bool preparing) {
        if (m_indicator.model.preparingTranscription == preparing) return;
        m_indicator.model.preparingTranscription = preparing;
        m_indicator.model.changed.emit();
    });

    m_calls.blocker = [this, alive]() -> std::optional<CallOffers::Blocker> {
        if (!this->alive(alive)) return CallOffers::Blocker::disabled;
        if (!accountAllows()) return CallOffers::Blocker::disabled;
        if (!m_services.settings.current().recording.offerToRecordCalls) return CallOffers::Blocker::disabled;
        if (m_state != State::idle || m_meetingLaunchID) return CallOffers::Blocker::recording;
        if (m_calendarReminders.plan.offering || m_calendarReminders.actionPending)
            return CallOffers::Blocker::disabled;
        if (isDictating && isDictating()) return CallOffers::Blocker::dictating;
        return std::nullopt;
    };
    m_calls.onOffer = weakly([this](const LiveCall& call) { m_indicator.showOffer(call.meeting); });
    m_calls.onDismiss = weakly([this](const LiveCall&) {
        if (m_indicator.model.mode().kind == IndicatorModel::Mode::Kind::offer) m_indicator.hide();
    });
    m_indicator.onAcceptOffer = weakly([this] {
        if (!gate()) return;
        const auto call = m_calls.resolveOffer(true);
        if (!call) return;
        if (m_state != State::idle || m_meetingLaunchID) {
            Log::info("recording: call offer taken while already " + std::string(stateName(m_state)) + ", ignored");
            return;
        }
        m_services.pipeline.prepareModel("call");
        m_services.mainQueue.post(weakly([this, call = *call] { recordCall(call.bundleID, call.meeting); }));
    });
    m_indicator.onDismissOffer = weakly([this] { m_calls.resolveOffer(false); });

    m_calls.start();
    m_calendarReminders.start();

    menu.onMenuOpen = weakly([this] { m_services.pipeline.prepareModel("menu"); });

    m_services.pipeline.startMaintenance();
    m_services.team.stampIdentity(settings);
    m_services.notifications.setUp();
    m_marker.remove();

    const auto expected = m_services.defaults.value(screenRecordingExpectedKey);
    if (!(expected && expected->is_boolean() && expected->get<bool>())) {
        for (const auto& record : LibraryListing::recordsOr(m_services.startListing, m_services.library)) {
            if (record.kind != RecordingInfo::Kind::screen) continue;
            m_services.defaults.set(screenRecordingExpectedKey, true);
            break;
        }
    }

    checkPermissions();
    m_window.model.agenda.refresh(now());

    m_permissionTimer = m_services.mainQueue.every(30s, weakly([this] {
                                                       m_window.model.agenda.refresh(now());
                                                       if (m_state == State::idle) checkPermissions();
                                                   }));

    m_services.mainQueue.post(weakly([this] { finishLaunch(); }));
}

void RecordingController::applicationDidBecomeActive() {
    checkPermissions();
    m_window.model.agenda.refresh(now());
}

// State ----------------------------------------------------------------------------------

void RecordingController::setState(State state) {
    const State previous = m_state;
    m_state = state;
    stateDidChange(previous);
}

void RecordingController::stateDidChange(State previous) {
    // A pending meeting launch counts as busy for the update too: an update installed then
    // would quit the program just before the meeting is recorded.
    const bool busy = m_state != State::idle || m_meetingLaunchID.has_value();
    m_window.model.calendarRecordingBusy = busy;
    m_window.model.changed.emit();
    if (m_services.updateStatus.busy() != busy) m_services.updateStatus.setBusy(busy);
    if ((previous == State::idle) != (m_state == State::idle)) m_calls.scan();
    m_calendarReminders.update(now());
    switch (m_state) {
    case State::starting: m_marker.write(RecordingStateMarker::Phase::starting, std::nullopt); break;
    case State::idle: m_marker.remove(); break;
    case State::recording:
    case State::stopping: break;
    }
}

bool RecordingController::accountAllows() const {
    return m_services.access.allowsCapture();
}

bool RecordingController::gate() {
    return m_services.access.requestAccess();
}

void RecordingController::waitWhile(std::function<bool()> condition, std::optional<int> maxPolls,
                                    std::function<void()> then) {
    if (!condition() || (maxPolls && *maxPolls <= 0)) {
        then();
        return;
    }
    const std::optional<int> remaining = maxPolls ? std::optional<int>(*maxPolls - 1) : std::nullopt;
    m_services.mainQueue.after(
        100ms, weakly([this, condition = std::move(condition), remaining, then = std::move(then)]() mutable {
            waitWhile(std::move(condition), remaining, std::move(then));
        }));
}

// Permissions -----------------------------------------------------------------------------

std::optional<RecordingPermissionProblem> RecordingController::checkPermissions() {
    auto& defaults = m_services.defaults;
    const bool screenGranted = m_services.permissions.screenRecording() == PermissionStatus::authorized;
    const auto expectedValue = defaults.value(screenRecordingExpectedKey);
    bool expected = expectedValue && expectedValue->is_boolean() && expectedValue->get<bool>();
    if (screenGranted && !expected) {
        defaults.set(screenRecordingExpectedKey, true);
        expected = true;
    }
    const bool migrated = m_services.didMigrate && m_services.didMigrate();
    const bool wantsMicrophone = m_services.settings.current().recording.microphone;
    const bool microphoneRefused = m_services.permissions.microphone() == PermissionStatus::denied;

    std::optional<RecordingPermissionProblem> problem;
    if ((expected || migrated) && !screenGranted)
        problem = RecordingPermissionProblem::screenRecording;
    else if (wantsMicrophone && microphoneRefused)
        problem = RecordingPermissionProblem::microphone;

    if (problem && problem != m_permissionProblem) {
        Log::warning(std::string("recording: permission missing: ") +
                     (*problem == RecordingPermissionProblem::screenRecording ? "Screen Recording" : "microphone") +
                     "; recordings won't start until it's on");
        m_permissionProblem = problem;
    } else if (!problem && m_permissionProblem) {
        Log::info("recording: permissions OK");
        m_permissionProblem.reset();
    }
    m_services.menuBar.update([&](MenuBarState& state) { state.recordingProblem = problem; });
    m_window.model.recordingProblem = problem;
    return problem;
}

void RecordingController::fixRecording() {
    const auto problem = checkPermissions();
    m_alerts.permission(problem.value_or(RecordingPermissionProblem::screenRecording));
    checkPermissions();
}

// Recent recordings and microphones -------------------------------------------------------

void RecordingController::refreshRecordings() {
    refreshRecents();
    if (m_window.isVisible()) m_window.model.reload();
    m_window.model.suggestions.materialChanged();
}

void RecordingController::refreshRecents() {
    auto records = LibraryListing::recordsOr(m_services.startListing, m_services.library);
    if (records.size() > 5) records.resize(5);
    std::vector<MenuBarState::Recent> recent;
    for (const auto& record : records)
        recent.push_back(recentEntry(record));
    m_services.menuBar.setRecent(std::move(recent));
}

std::optional<std::string> RecordingController::readRecordingFile(const std::string& id, std::string_view name) const {
    try {
        return readFile(m_services.library.file(id, name), {.largest = RecordingLibrary::largestText(name)});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

MenuBarState::Recent RecordingController::recentEntry(const RecordingInfo& record) const {
    std::optional<std::string> summary;
    if (record.summary == RecordingInfo::Stage::done) summary = readRecordingFile(record.id, "summary.md");
    const bool isCurrent = m_services.pipeline.currentID() == record.id;
    MenuBarState::Recent entry;
    entry.id = record.id;
    entry.title = record.displayTitle();
    entry.createdAt = record.createdAt;
    entry.duration = record.duration;
    entry.status = RecentRecordings::status(record, isCurrent, summary);
    entry.hasSummary = summary.has_value();
    entry.hasTranscript = record.transcript == RecordingInfo::Stage::done;
    entry.hasEvidence = record.kind != RecordingInfo::Kind::audio && summary && !EvidenceItem::items(*summary).empty();
    entry.hasTasks = summary && RecentRecordings::hasTasks(*summary);
    entry.isAudio = record.kind == RecordingInfo::Kind::audio;
    entry.isVoiceNote = record.kind == RecordingInfo::Kind::voiceNote;
    return entry;
}

std::vector<MenuBarController::MicrophoneChoice> RecordingController::microphoneChoices() {
    const auto devices = Microphones::devices(m_services.inputs);
    const auto known = Microphones::knownUID(m_services.settings.current().recording.microphoneID, devices);
    const auto defaultName = Microphones::defaultName(m_services.inputs);
    std::optional<std::string> knownName;
    for (const auto& device : devices)
        if (device.id == known) knownName = device.name;
    std::vector<MenuBarController::MicrophoneChoice> choices;
    std::optional<std::string> detail = defaultName;
    if (known && knownName && knownName == defaultName) detail.reset();
    choices.push_back({std::nullopt, localized("System Default (follows the desktop)"), !known, detail});
    for (const auto& device : devices)
        choices.push_back({device.id, device.name, device.id == known, std::nullopt});
    return choices;
}

void RecordingController::selectMicrophone(const std::optional<std::string>& id) {
    m_services.inputs.health().reset();
    Settings settings = m_services.settings.current();
    settings.recording.microphoneID = id;
    settings.recording.microphoneMigration = 1;
    m_services.settings.save(settings);
}

std::optional<std::string> RecordingController::microphoneName() {
    const auto devices = Microphones::devices(m_services.inputs);
    const auto known = Microphones::knownUID(m_services.settings.current().recording.microphoneID, devices);
    for (const auto& device : devices)
        if (known && device.id == *known) return device.name;
    if (auto name = Microphones::defaultName(m_services.inputs)) return name;
    return localized("System Default");
}

// Requests --------------------------------------------------------------------------------

void RecordingController::toggle(const std::string& origin) {
    if (m_state == State::idle && !gate()) return;
    cancelMeetingLaunch();
    Log::info(std::string("recording: ") + (m_state == State::idle ? "start" : "stop") + " requested from " + origin);
    if (m_state == State::idle) m_services.pipeline.prepareModel("start");
    switch (m_state) {
    case State::idle: m_services.mainQueue.post(weakly([this] { start({}); })); return;
    case State::recording: m_services.mainQueue.post(weakly([this] { stop(StopReason::user()); })); return;
    case State::starting:
    case State::stopping: Log::info("recording: toggle ignored, already " + std::string(stateName(m_state))); return;
    }
}

void RecordingController::pick(const std::string& origin) {
    if (m_state == State::idle && !gate()) return;
    cancelMeetingLaunch();
    Log::info("recording: pick requested from " + origin);
    m_services.pipeline.prepareModel("pick");
    switch (m_state) {
    case State::idle: {
        m_indicator.showInstruction(localized("Choose a window, an app or a screen to record"), 60);
        auto onPick = weakly([this](const CaptureFilter& filter) {
            m_indicator.hide();
            m_services.mainQueue.post(weakly([this, filter] { start({filter, false, std::nullopt, std::nullopt}); }));
        });
        auto onEnd = weakly([this] { m_indicator.hide(); });
        m_services.sourcePicker.present(false, onPick, onEnd);
        return;
    }
    case State::recording: toggle(origin); return;
    case State::starting:
    case State::stopping: Log::info("recording: pick ignored, already " + std::string(stateName(m_state))); return;
    }
}

void RecordingController::recordAudio(const std::string& origin) {
    if (m_state == State::idle && !gate()) return;
    cancelMeetingLaunch();
    Log::info("recording: audio requested from " + origin);
    if (m_state == State::idle) m_services.pipeline.prepareModel("audio");
    switch (m_state) {
    case State::idle:
        m_services.mainQueue.post(weakly([this] { start({std::nullopt, true, std::nullopt, std::nullopt}); }));
        return;
    case State::recording: m_services.mainQueue.post(weakly([this] { stop(StopReason::user()); })); return;
    case State::starting:
    case State::stopping: Log::info("recording: audio ignored, already " + std::string(stateName(m_state))); return;
    }
}

void RecordingController::recordMeeting(const std::string& meetingID) {
    if (m_state != State::idle) {
        Log::info("recording: meeting ignored, already recording");
        return;
    }
    const auto found = m_calendarMeetings.find(meetingID);
    if (found == m_calendarMeetings.end()) return;
    const AgendaMeeting meeting = found->second;
    recordMeeting(meeting);
}

void RecordingController::agendaChanged(const std::vector<AgendaMeeting>& meetings) {
    m_calendarMeetings.clear();
    std::vector<MenuBarState::Meeting> rows;
    std::vector<std::string> titles;
    for (const auto& meeting : meetings) {
        m_calendarMeetings.emplace(meeting.id, meeting);
        rows.push_back({meeting.id, meeting.title, meeting.start, meeting.end,
                        meeting.calendar.empty() ? std::nullopt : std::optional(meeting.calendar)});
        titles.push_back(meeting.title);
    }
    m_services.menuBar.setMeetings(std::move(rows));
    m_calls.calendarTitles = std::move(titles);
    m_calendarReminders.meetings = meetings;
    m_calendarReminders.update(now());
}

std::function<void()> RecordingController::meetingReminderAction(MeetingReminderAction action) {
    auto& reminders = m_calendarReminders;
    if (reminders.actionPending || !reminders.plan.offering) return nullptr;
    reminders.actionPending = true;
    const AgendaMeeting meeting = *reminders.plan.offering;
    reminders.plan.offering.reset();
    return weakly([this, action, meeting] {
        if (action == MeetingReminderAction::join && m_window.model.onRecordMeeting)
            m_window.model.onRecordMeeting(meeting);
        if (action == MeetingReminderAction::record) recordMeeting(meeting);
        m_calendarReminders.actionPending = false;
        m_calendarReminders.update(now());
        m_calls.scan();
    });
}

void RecordingController::handleURLCommand(RecordingURLHandler::Command command, RecordingURLHandler::Origin origin) {
    using Command = RecordingURLHandler::Command;
    if (command == Command::stop) {
        if (m_state == State::recording)
            toggle("URL");
        else
            Log::info("recording: stop from URL ignored, " + std::string(stateName(m_state)));
        return;
    }
    if (!gate()) return;
    switch (command) {
    case Command::recordings: m_window.show(std::nullopt, std::nullopt, false); return;
    // The link handler lets these developer's pictures through only with the design hooks on.
    case Command::indicatorSnapshot: m_indicator.writeSnapshots(); return;
    case Command::snapshot: m_window.showAndSnapshot(); return;
    case Command::start:
    case Command::toggle:
    case Command::pick:
    case Command::audio:
        // The launcher's actions are the user's own choice, as the tray's items are.
        if (m_state == State::idle && origin == RecordingURLHandler::Origin::outside &&
            !confirmLinkStart(command == Command::audio)) {
            Log::info("recording: " + std::string(rawValue(command)) + " from URL declined");
            return;
        }
        break;
    case Command::stop: return;
    }
    switch (command) {
    case Command::start:
        if (m_state == State::idle)
            toggle("URL");
        else
            Log::info("recording: start from URL ignored, already " + std::string(stateName(m_state)));
        return;
    case Command::toggle: toggle("URL"); return;
    case Command::pick: pick("URL"); return;
    case Command::audio: recordAudio("URL"); return;
    case Command::stop:
    case Command::recordings:
    case Command::snapshot:
    case Command::indicatorSnapshot: return;
    }
}

bool RecordingController::confirmLinkStart(bool audio) {
    if (m_services.settings.current().recording.linksStartWithoutAsking) return true;
    Alert question{localized(audio ? "Start recording your microphone?" : "Start recording your screen?"),
                   localized("A link or another app asked Tovrin to start recording. Only say yes if you just asked "
                             "for it."),
                   {localized("Start Recording"), localized("Cancel")},
                   Alert::Style::warning,
                   localized("Don't ask again for links")};
    const auto answer = m_alerts.ask(question);
    if (answer.button != 0) return false;
    if (answer.suppressed) {
        Settings settings = m_services.settings.current();
        settings.recording.linksStartWithoutAsking = true;
        m_services.settings.save(settings);
    }
    return m_state == State::idle;
}

void RecordingController::toggleSystemAudio() {
    Settings settings = m_services.settings.current();
    settings.recording.systemAudio = !settings.recording.systemAudio;
    m_services.settings.save(settings);
}

void RecordingController::registerShortcuts(const KeyCombo& record, const std::optional<KeyCombo>& recordAudio) {
    m_shortcut.reset();
    m_audioShortcut.reset();
    m_shortcut = m_services.shortcuts.registerShortcut(
        record, recordShortcutID, weakly([this, record] { onShortcut(record, recordShortcutID); }));
    if (recordAudio) {
        m_audioShortcut = m_services.shortcuts.registerShortcut(
            *recordAudio, audioShortcutID,
            weakly([this, combo = *recordAudio] { onShortcut(combo, audioShortcutID); }));
    }
    if (!m_shortcut) Log::warning("shortcuts: " + record.display() + " is taken by another app");
    if (recordAudio && !m_audioShortcut)
        Log::warning("shortcuts: " + recordAudio->display() + " is taken by another app");
    if (!m_pickShortcut)
        Log::warning("shortcuts: " + ShortcutSettings::pickShortcut.display() + " is taken by another app");

    m_services.menuBar.update([&](MenuBarState& state) {
        state.recordKey = m_shortcut ? std::optional(record) : std::nullopt;
        state.recordAudioKey = recordAudio && m_audioShortcut ? recordAudio : std::nullopt;
        state.pickKey = m_pickShortcut ? std::optional(ShortcutSettings::pickShortcut) : std::nullopt;
    });
    auto& status = m_services.shortcutStatus;
    status.pickTaken = !m_pickShortcut;
    m_indicator.model.recordShortcut = m_shortcut ? std::optional(record.display()) : std::nullopt;
    status.recordTaken = !m_shortcut;
    status.audioTaken = recordAudio && !m_audioShortcut;
    status.publish();
}

void RecordingController::onShortcut(const KeyCombo& combo, std::uint32_t id) {
    auto& status = m_services.shortcutStatus;
    if (status.capturing) {
        if (status.heard) status.heard(combo);
        return;
    }
    const std::string origin = combo.display();
    if (id == recordShortcutID)
        toggle(origin);
    else if (id == pickShortcutID)
        pick(origin);
    else
        recordAudio(origin);
}

void RecordingController::settingsDidChange(const RecordingSettings& recording) {
    m_services.menuBar.update([&](MenuBarState& state) { state.systemAudio = recording.systemAudio; });
    m_services.menuBar.setMicrophone(microphoneName().value_or(localized("System Default")));
    checkPermissions();
    m_services.pipeline.settingsChanged();
    m_calls.scan();
    m_calendarReminders.update(now());
}

void RecordingController::microphonesChanged() {
    m_services.menuBar.setMicrophone(microphoneName().value_or(localized("System Default")));
    m_services.menuBar.rebuildMenu();
}

bool RecordingController::isBusy(const std::string& id) const {
    if (m_current && m_current->id == id) return true;
    try {
        const auto record = m_services.library.load(id);
        return record && record->duration == 0;
    } catch (const std::exception&) {
        return false;
    }
}

void RecordingController::redo(const std::string& id) {
    const Alert question{localized("Redo the transcript and summary?"),
                         localized("The summary is written again from the recording."),
                         {localized("Redo"), localized("Cancel")},
                         Alert::Style::warning,
                         std::nullopt};
    if (m_alerts.ask(question).button == 0) m_services.pipeline.redo(id);
}

// Quitting and capture access ---------------------------------------------------------------

void RecordingController::settleForQuit(int startPolls, std::function<void()> then) {
    // The media file is never cut short: a stop is awaited however long its finish takes. A
    // start is given `startPolls` checks 0.1 s apart; one that hangs must not hold the quit
    // for ever, while one that comes through meanwhile is stopped and saved first.
    if (m_state == State::idle || (m_state == State::starting && startPolls <= 0)) {
        then();
        return;
    }
    if (m_state == State::recording) stop(StopReason::quitting());
    const int left = m_state == State::starting ? startPolls - 1 : startPolls;
    m_services.mainQueue.after(
        100ms, weakly([this, left, then = std::move(then)]() mutable { settleForQuit(left, std::move(then)); }));
}

RecordingController::QuitReply RecordingController::confirmQuit(std::function<void()> terminate) {
    auto quitTask = [this, terminate = std::move(terminate)] {
        settleForQuit(300, weakly([this, terminate] {
                          if (beforeQuit)
                              beforeQuit(terminate);
                          else
                              terminate();
                      }));
    };
    switch (m_state) {
    case State::idle: return QuitReply::now;
    case State::recording: {
        const Alert question{localized("A recording is in progress"),
                             localized("Quitting ends it. Tovrin can stop it and save it first."),
                             {localized("Stop, Save and Quit"), localized("Keep Recording")},
                             Alert::Style::warning,
                             std::nullopt};
        if (m_alerts.ask(question).button != 0) {
            Log::info("recording: quit cancelled, still recording");
            return QuitReply::cancel;
        }
        Log::info("recording: quitting; saving the recording first");
        quitTask();
        return QuitReply::later;
    }
    case State::starting:
    case State::stopping:
        Log::info(std::string("recording: quit waits for the recording to be ") +
                  (m_state == State::starting ? "started and saved" : "saved"));
        quitTask();
        return QuitReply::later;
    }
    return QuitReply::now;
}

void RecordingController::accessEnded(std::function<void()> done) {
    ++m_accessGeneration;
    m_window.model.show(RecordingsPlace::home);
    cancelMeetingLaunch();
    m_calls.scan();
    m_calendarReminders.update(now());
    waitWhile([this] { return m_state == State::starting; }, 300, weakly([this, done = std::move(done)] {
                  if (m_state == State::recording) stop(StopReason::quitting());
                  // Bounded as the quit's wait for a start is: a save that hangs must not hold
                  // the sign-in window back for ever.
                  waitWhile([this] { return m_state != State::idle; }, 300, weakly([this, done] {
                                m_indicator.hide();
                                if (done) done();
                            }));
              }));
}

void RecordingController::accessReturned() {
    m_services.pipeline.resume();
    m_calls.scan();
    m_calendarReminders.update(now());
    m_services.mainQueue.post(weakly([this] { resumeTeamUploads(); }));
}

// Launch ----------------------------------------------------------------------------------

void RecordingController::finishLaunch(std::function<void()> done) {
    // The start-up's read of the library serves the recovery and the resumption after it.
    recoverRecordings(weakly([this, done = std::move(done), listing = m_services.startListing.lock()] {
        m_services.pipeline.resume();
        // The second pass is counted from the end of the upload resumption.
        resumeTeamUploads(weakly([this, done] {
            m_services.mainQueue.after(30s, weakly([this, done] {
                recoverRecordings([done] {
                    // No more looks for unfinished recordings until the next launch.
                    Log::info("recovery: the launch's passes are done");
                    if (done) done();
                });
            }));
        }));
    }));
}

void RecordingController::recoverRecordings(std::function<void()> done) {
    const auto alive = aliveToken();
    auto isActive = [this, alive, library = m_services.library](const std::string& name) {
        if (!this->alive(alive)) return false;
        if (m_activeID && *m_activeID == name) return true;
        // Stopped here, its record waits for room on the disk: the retry writes it with how it
        // really ended, which a recovery would replace with "recovered".
        if (m_savesPending.contains(name)) return true;
        // A recording that another process of the program is making now, such as a
        // command-line recording, is not unfinished.
        try {
            const auto record = library.load(name);
            return record && record->writing && record->writer && *record->writer != RecordingWriter::current() &&
                   record->writer->isRunning();
        } catch (const std::exception&) {
            return false;
        }
    };
    m_services.pipeline.recover(now(), isActive,
                                weakly([this, done = std::move(done)](Result<std::vector<RecordingInfo>> result) {
                                    if (result.ok() && !result.value().empty()) noticeRecovered(result.value());
                                    if (done) done();
                                }));
}

void RecordingController::noticeRecovered(const std::vector<RecordingInfo>& found) {
    // A recording saved at its start was marked as being written; once recovered it is a
    // finished recording that lists and processes like any other.
    std::vector<RecordingInfo> records = found;
    for (auto& record : records) {
        if (!record.writing && !record.writer) continue;
        record.writing = false;
        record.writer.reset();
        try {
            m_services.library.save(record);
        } catch (const std::exception& error) {
            Log::info("recovery: " + record.id + ": cannot save recording.json: " + error.what());
        }
    }
    for (const auto& record : records)
        m_services.pipeline.enqueue(record.id);
    refreshRecordings();

    const RecordingInfo* newest = &records.front();
    for (const auto& record : records)
        if (record.createdAt > newest->createdAt) newest = &record;
    m_lastSaved = *newest;

    std::string title;
    std::string body;
    if (records.size() == 1) {
        title = localized("Recovered recording");
        const bool diskFull = std::any_of(newest->issues.begin(), newest->issues.end(), [](const CaptureIssue& issue) {
            return issue.kind == CaptureIssue::Kind::recovered && issue.detail == CaptureIssue::diskFullAtStop;
        });
        body = localizedFormat(diskFull ? "The disk was full when %@ ended, so its record could not be saved. Its %@ "
                                          "were kept and are being transcribed."
                                        : "Tovrin closed before saving %@. Its %@ were kept and are being transcribed.",
                               {newest->displayTitle(), clockText(newest->duration)});
    } else {
        title = localizedFormat("Recovered %d recordings", {std::to_string(records.size())});
        body = localized("Tovrin closed before saving them. What was recorded was kept and is being transcribed.");
    }
    m_services.notifications.post(title, body, RecordingNotifications::recovered);
    if (m_state != State::idle) return;

    const std::string id = newest->id;
    const std::string videoFile = newest->videoFile;
    m_indicator.noticeActions = RecordingIndicator::NoticeActions{
        weakly([this, id, videoFile] { copyFileOf(id, videoFile); }),
        weakly([this, id] { m_window.show(id, std::nullopt, false); }),
    };
    m_indicator.model.setMode(IndicatorModel::Mode::notice(title, localized("Copy video")));
    m_indicator.present();
    m_indicator.hide(10s);
}

void RecordingController::resumeTeamUploads(std::function<void()> done) {
    auto& team = m_services.team;
    if (team.resuming) {
        team.resumeAgain = true;
        if (done) done();
        return;
    }
    team.resuming = true;
    team.resumeAgain = false;
    resumeTeamUploadsRound(std::move(done));
}

void RecordingController::resumeTeamUploadsRound(std::function<void()> done) {
    m_services.team.resumeUploads(weakly([this, done = std::move(done)] {
        auto& team = m_services.team;
        if (team.resumeAgain) {
            team.resumeAgain = false;
            resumeTeamUploadsRound(done);
            return;
        }
        team.resuming = false;
        if (done) done();
    }));
}

// Summary, recent actions and team ----------------------------------------------------------

void RecordingController::summaryReady(const RecordingInfo& record) {
    if (!accountAllows()) return;
    if (m_state != State::idle || m_meetingLaunchID || m_calendarReminders.plan.offering ||
        m_calendarReminders.actionPending)
        return;
    m_lastSaved = record;
    if (m_window.isShowingRecording(record.id)) return;
    const std::string id = record.id;
    m_indicator.noticeActions = RecordingIndicator::NoticeActions{
        weakly([this, id] {
            if (const auto summary = readRecordingFile(id, "summary.md")) m_services.workspace.copyText(*summary);
        }),
        weakly([this, id] { m_window.show(id, std::nullopt, false); }),
    };
    m_indicator.model.setMode(IndicatorModel::Mode::notice(
        record.title.empty() ? localized("Summary ready") : record.title, localized("Copy summary")));
    m_indicator.present();
    m_indicator.hide(10s);
}

void RecordingController::copyFileOf(const std::string& id, const std::string& videoFile) {
    try {
        m_services.workspace.copyFile(m_services.library.file(id, videoFile));
    } catch (const std::exception&) {
        // A record whose media name is not a plain file name has nothing to copy.
    }
}

std::filesystem::path RecordingController::mediaFile(const RecordingInfo& record) const {
    return m_services.library.file(record.id, record.videoFile);
}

void RecordingController::performRecentAction(const MenuAction& action) {
    if (!action.isRecentAction() || !action.id) return;
    const std::string& id = *action.id;
    std::optional<RecordingInfo> found;
    for (auto& record : m_services.library.all())
        if (record.id == id) found = std::move(record);
    if (!found) return;
    const RecordingInfo record = *found;
    auto& workspace = m_services.workspace;
    using Kind = MenuAction::Kind;
    switch (action.kind) {
    case Kind::open: m_window.show(id, std::nullopt, false); return;
    case Kind::copyChanges: {
        const auto summary = readRecordingFile(id, "summary.md");
        if (!summary) return;
        if (auto text = RecentRecordings::tasksText(record.displayTitle(), *summary)) workspace.copyText(*text);
        return;
    }
    case Kind::copyEvidence: m_services.mainQueue.post(weakly([this, record] { copyEvidence(record); })); return;
    case Kind::copySummary:
        if (const auto summary = readRecordingFile(id, "summary.md")) workspace.copyText(*summary);
        return;
    case Kind::copyTranscript: {
        // A voice note's words go as its page copies them: plain, and concealed when they
        // were meant for a password field.
        if (record.kind == RecordingInfo::Kind::voiceNote) {
            VoiceNotes{m_services.library}.copyText(id, m_services.pasteboard);
            return;
        }
        if (const auto transcript = readRecordingFile(id, "transcript.md")) workspace.copyText(*transcript);
        return;
    }
    case Kind::copyVideo:
        if (!record.videoFile.empty()) copyFileOf(id, record.videoFile);
        return;
    case Kind::reveal:
        try {
            if (record.kind == RecordingInfo::Kind::voiceNote && record.videoFile.empty())
                workspace.reveal(m_services.library.folder(id));
            else
                workspace.reveal(mediaFile(record));
        } catch (const std::exception&) {
        }
        return;
    case Kind::redo: redo(id); return;
    case Kind::retry: m_services.pipeline.redo(id); return;
    case Kind::microphone:
    case Kind::meeting:
    case Kind::copyDictation:
    case Kind::none:
    case Kind::fixAlert:
    case Kind::fixRecording:
    case Kind::record:
    case Kind::pick:
    case Kind::recordAudio:
    case Kind::stop:
    case Kind::dictate:
    case Kind::systemAudio:
    case Kind::openApp:
    case Kind::settings:
    case Kind::team:
    case Kind::joinTeam:
    case Kind::feedback:
    case Kind::checkForUpdates:
    case Kind::installUpdate:
    case Kind::quit: return; // these act on no recording
    }
}

void RecordingController::copyEvidence(const RecordingInfo& record) {
    m_services.evidence.exportAll(
        m_services.library, record, true, weakly([this](Result<std::filesystem::path> result) {
            if (result.ok()) {
                m_services.workspace.copyFile(result.value());
                return;
            }
            Log::info("evidence: " + describeError(result.error()));
            m_indicator.model.setMode(IndicatorModel::Mode::error(localized("Couldn't make the evidence")));
            m_indicator.present();
            m_indicator.hide(8s);
        }));
}

void RecordingController::share(const std::string& id, bool shared) {
    if (isBusy(id)) return;
    auto& team = m_services.team;
    if (!team.previewing() && !team.hasStorage()) {
        if (m_services.settings.current().team.joinLinks) {
            if (showJoinTeam) showJoinTeam(std::nullopt);
        } else if (showTeamStorage) {
            showTeamStorage();
        }
        return;
    }
    team.setShared(id, shared, weakly([this](bool succeeded) {
                       m_window.model.reload();
                       if (succeeded) return;
                       const auto error = m_services.team.lastError();
                       m_indicator.model.setMode(IndicatorModel::Mode::error(
                           error && !error->empty() ? *error : localized("Could not share the recording")));
                       m_indicator.model.errorAction.reset();
                       m_indicator.present();
                       m_indicator.hide(8s);
                   }));
}

void RecordingController::finished(const std::string& id, bool notesOnly) {
    auto refresh = weakly([this] {
        if (m_window.isVisible()) m_window.model.reload();
    });
    if (notesOnly) {
        std::optional<RecordingInfo> record;
        try {
            record = m_services.library.load(id);
        } catch (const std::exception&) {
        }
        if (record && record->upload == RecordingInfo::Stage::done) {
            m_services.team.pushRecord(id, refresh);
            return;
        }
    }
    m_services.team.recordingFinished(id, refresh);
}

void RecordingController::teamSettingsDidChange(const TeamSettings& old, const TeamSettings& updated) {
    m_services.menuBar.update([&](MenuBarState& state) { state.joinTeam = updated.joinLinks; });
    if (!m_services.team.teamSettingsChanged(old, updated)) return;
    m_services.team.refresh([] {});
    m_services.mainQueue.post(weakly([this] { resumeTeamUploads(); }));
}

void RecordingController::teamWindowsChanged() {
    m_services.team.forgetCredentials();
    m_services.team.refresh([] {});
    m_services.mainQueue.post(weakly([this] { resumeTeamUploads(); }));
}

} // namespace tovrin
