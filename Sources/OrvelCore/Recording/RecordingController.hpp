#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/App/RecordingURLHandler.hpp"
#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/Capture/AudioHealth.hpp"
#include "OrvelCore/Capture/CaptureFilter.hpp"
#include "OrvelCore/Capture/CaptureWatchdog.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/MediaRecorder.hpp"
#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Capture/RecordingSourcePicker.hpp"
#include "OrvelCore/Evidence/EvidenceExports.hpp"
#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/CaptureIssue.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/LibraryListing.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/CalendarMeetingReminders.hpp"
#include "OrvelCore/Meetings/CallWatcher.hpp"
#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"
#include "OrvelCore/MenuBar/MenuAction.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/Platform/CapturePermissions.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Recording/MediaProbe.hpp"
#include "OrvelCore/Recording/RecentRecordings.hpp"
#include "OrvelCore/Recording/Recorders.hpp"
#include "OrvelCore/Recording/RecordingAlerts.hpp"
#include "OrvelCore/Recording/RecordingNotifications.hpp"
#include "OrvelCore/Recording/RecordingPipeline.hpp"
#include "OrvelCore/Recording/RecordingStateMarker.hpp"
#include "OrvelCore/Recording/ShortcutRegistrar.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/Recording/StopReason.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

class MicrophoneUsers;

// The one owner of capture. Every request to start or stop a screen or audio recording (the
// status menu, the recordings window, the indicator pill, the global shortcuts, URL
// commands, calendar reminders, call offers, quitting) goes through its state machine:
//
//     idle ──start accepted──▶ starting ──capture runs──▶ recording ──stop──▶ stopping ──saved──▶ idle
//                                  └──failed, declined or cancelled──▶ idle
//
// A start makes the recording folder and its record (saved at once, marked as being
// written by this process, so a crash keeps its title and source), drives the screen or
// audio recorder, watches the capture's health twice a second and writes the recording state
// marker. A stop finishes the media file, completes recording.json (or removes a folder with
// nothing usable) and hands the recording to the post-recording queue. At launch it recovers
// recordings an earlier run left unfinished.
//
// Threading: everything runs on the main thread. Recorder callbacks arrive on capture threads
// and come back through the main queue; work that blocks (reading the screen's windows,
// measuring a media file) runs on the controller's serial queue. Alerts are modal: while one
// is open other main-thread work runs, so every flow looks at the state again after an alert.
// Callbacks that reach the controller hold it weakly and do nothing once it is gone.
class RecordingController {
public:
    enum class State { idle, starting, recording, stopping };
    using StopReason = tovrin::StopReason;

    // What the controller works with, made by the composition root.
    struct Services {
        MainQueue& mainQueue;
        Clock& clock;
        SettingsStore& settings;
        MenuBarController& menuBar;
        RecordingLibrary library;
        RecordingLive& live;
        RecordingPipeline& pipeline;
        TeamSync& team;
        Recorders& recorders;
        MediaProbe& media;
        ScreenSource& screens;
        MicrophoneUsers& microphoneUsers; // the applications recording now, for noticing calls
        CapturePermissions& permissions;
        InputDevice& inputs;
        AppAccess& access;
        AlertPresenter& alerts;
        RecordingNotifications& notifications;
        Workspace& workspace;
        Pasteboard& pasteboard; // copies that carry markers, such as a password field's words
        ShortcutRegistrar& shortcuts;
        ShortcutStatus& shortcutStatus;
        UpdateStatus& updateStatus;
        UserDefaults& defaults;
        EvidenceExports& evidence;
        RecordingSourcePicker& sourcePicker;
        std::function<void()> relaunch;                             // quits and reopens the application
        std::function<bool()> isApp;                                // the process is the application
        std::function<bool()> didMigrate;                           // this launch moved the former product's folders
        Paths::Environment environment = Paths::processEnvironment; // where the state marker goes
        // The calendar account names of the connected online calendars.
        std::function<std::vector<std::string>()> calendarAccountNames;
        // How the recording pill's panel is made and placed; none: the pill has no window.
        IndicatorSurfaces* indicatorSurfaces = nullptr;
        // The library as the start-up read it, for the lists made at launch; none: read anew.
        std::weak_ptr<LibraryListing> startListing;
    };

    // What to record. No filter: the display under the pointer.
    struct StartRequest {
        std::optional<CaptureFilter> filter;
        bool audioOnly = false;
        std::optional<ApplicationInfo> app; // the application recorded, when the caller knows it
        std::optional<WindowID> meetingWindowID;
    };

    // The answer to a request to quit.
    enum class QuitReply {
        now,    // terminate at once
        later,  // the controller answers through the terminate hook when the recording is saved
        cancel, // do not terminate
    };

    static constexpr std::string_view screenRecordingExpectedKey = "recording.screenRecordingExpected";

    // Wires every collaborator, registers the shortcuts, removes a marker a crashed run left,
    // checks the permissions and starts the launch recovery.
    explicit RecordingController(Services services);
    ~RecordingController();
    RecordingController(const RecordingController&) = delete;
    RecordingController& operator=(const RecordingController&) = delete;

    // Owner-set hooks.
    std::function<bool()> isDictating = [] { return false; };
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenIntegrations;
    std::function<void()> onOpenCalendars;
    std::function<void()> onOpenRecordingSettings;
    std::function<void(std::function<void()> done)> beforeQuit;        // awaited on the way to quitting
    std::function<void()> showTeamStorage;                             // the team storage window
    std::function<void(std::optional<std::string> link)> showJoinTeam; // the join-a-team window

    // The application came to the front.
    void applicationDidBecomeActive();
    // The team storage window saved, or the join window changed the team.
    void teamWindowsChanged();

    // Requests; `origin` names where they came from ("menu", "pill", "Home", "URL" or a
    // shortcut's text) and goes into their log line.
    void toggle(const std::string& origin);
    void pick(const std::string& origin);
    void recordAudio(const std::string& origin);
    void recordMeeting(const std::string& meetingID);
    void recordMeeting(const AgendaMeeting& meeting);
    void cancelMeetingLaunch();
    void handleURLCommand(RecordingURLHandler::Command command,
                          RecordingURLHandler::Origin origin = RecordingURLHandler::Origin::outside);
    void toggleSystemAudio();
    void registerShortcuts(const KeyCombo& record, const std::optional<KeyCombo>& recordAudio);
    void settingsDidChange(const RecordingSettings& recording);
    // A microphone came or went: the tray names the one in use and offers those there are.
    void microphonesChanged();
    void teamSettingsDidChange(const TeamSettings& old, const TeamSettings& updated);

    // Asked when the application is to quit; with `later`, `terminate` runs once the
    // recording is saved.
    QuitReply confirmQuit(std::function<void()> terminate);

    // The hooks of the account's capture access.
    void accessEnded(std::function<void()> done);
    void accessReturned();

    std::optional<RecordingPermissionProblem> checkPermissions();
    void fixRecording();

    void refreshRecordings();
    void refreshRecents();
    void performRecentAction(const MenuAction& action);
    void summaryReady(const RecordingInfo& record);

    // The flows; `done` runs when each has finished.
    void start(StartRequest request, std::function<void()> done = {});
    void stop(StopReason reason, std::function<void()> done = {});
    void recordCall(const std::string& bundleID, const std::string& appName, std::function<void()> done = {});
    void startMeeting(std::optional<std::string> title, std::optional<MeetingIdentity> identity);
    void finishLaunch(std::function<void()> done = {});
    void recoverRecordings(std::function<void()> done = {});
    void resumeTeamUploads(std::function<void()> done = {});

    // One step of the capture health ticker.
    void tick();

    MenuBarState::Recent recentEntry(const RecordingInfo& record) const;
    void copyEvidence(const RecordingInfo& record);

    // What the controller shows and knows.
    State state() const { return m_state; }
    static std::string_view stateName(State state);
    const std::optional<RecordingInfo>& current() const { return m_current; }
    const std::optional<RecordingInfo>& lastSaved() const { return m_lastSaved; }
    const std::optional<std::string>& activeID() const { return m_activeID; }
    const std::vector<CaptureIssue>& issues() const { return m_issues; }
    CaptureWatchdog::Verdict verdict() const { return m_verdict; }
    AudioHealth lastHealth() const { return m_lastHealth; }
    const std::optional<RecordingPermissionProblem>& permissionProblem() const { return m_permissionProblem; }
    bool meetingLaunchPending() const { return m_meetingLaunchID.has_value(); }
    bool hasShortcut() const { return m_shortcut != nullptr; }
    bool hasPickShortcut() const { return m_pickShortcut != nullptr; }
    bool hasAudioShortcut() const { return m_audioShortcut != nullptr; }
    RecordingIndicator& indicator() { return m_indicator; }
    CallWatcher& calls() { return m_calls; }
    CalendarMeetingReminders& calendarReminders() { return m_calendarReminders; }
    RecordingsWindow& window() { return m_window; }
    RecordingURLHandler& urlHandler() { return *m_urlHandler; }
    RecordingAlerts& alerts() { return m_alerts; }
    const RecordingStateMarker& marker() const { return m_marker; }

    // "%@ with call audio" or "%@ · mic only" with the source's name.
    static std::string sourceLabel(const std::string& name, bool withCallAudio);

private:
    struct StartRun;
    struct StopRun;

    template <typename Function>
    auto weakly(Function function) {
        return [alive = std::weak_ptr<int>(m_alive), function = std::move(function)](auto&&... arguments) mutable {
            if (!alive.expired()) function(std::forward<decltype(arguments)>(arguments)...);
        };
    }
    bool alive(const std::weak_ptr<int>& token) const { return !token.expired(); }
    std::weak_ptr<int> aliveToken() const { return m_alive; }

    // Construction.
    void wire();

    // State.
    void setState(State state);
    void stateDidChange(State previous);
    bool accountAllows() const; // the account gate's condition, without the sign-in window
    bool gate();                // the account gate: asks for access when it is missing
    Date now() const { return m_services.clock.now(); }
    double uptime() const { return secondsOf(m_services.clock.uptime()); }
    void waitWhile(std::function<bool()> condition, std::optional<int> maxPolls, std::function<void()> then);
    void settleForQuit(int startPolls, std::function<void()> then);

    // Requests.
    bool confirmLinkStart(bool audio);
    void redo(const std::string& id);
    bool isBusy(const std::string& id) const;
    void onShortcut(const KeyCombo& combo, std::uint32_t id);
    std::vector<MenuBarController::MicrophoneChoice> microphoneChoices();
    void selectMicrophone(const std::optional<std::string>& id);
    std::optional<std::string> microphoneName();
    void agendaChanged(const std::vector<AgendaMeeting>& meetings);
    std::function<void()> meetingReminderAction(MeetingReminderAction action);

    // Meeting launches.
    void beginMeetingLaunch(std::uint64_t launchID);
    void awaitMeetingWindow(std::uint64_t launchID, std::string joinURL, AgendaMeeting meeting, std::string service);
    void watchForMeetingWindow(std::uint64_t launchID, AgendaMeeting meeting, std::string service,
                               std::vector<MeetingCaptureTarget::Window> before, bool nativeOnly, double since);
    void finishMeetingLaunch(std::uint64_t launchID);
    bool launchIsCurrent(std::uint64_t launchID) const { return m_meetingLaunchID == launchID; }

    // Start.
    void startWithTitles(std::shared_ptr<StartRun> run);
    void startAfterMicrophone(std::shared_ptr<StartRun> run);
    void startRecorder(std::shared_ptr<StartRun> run);
    void recorderStarted(std::shared_ptr<StartRun> run);
    void recorderFailed(std::shared_ptr<StartRun> run, std::exception_ptr error);
    void abandon(std::shared_ptr<StartRun> run);
    void installRecorderCallbacks(MediaRecorder& recorder, bool systemAudio);

    // Stop.
    void stopWithSummary(std::shared_ptr<StopRun> run, MediaRecorder::Summary summary);
    void stopWithMeasurement(std::shared_ptr<StopRun> run, MediaProbe::Measurement measurement,
                             std::optional<std::int64_t> bytes);
    void discardUnusable(std::shared_ptr<StopRun> run);
    void saveUsable(std::shared_ptr<StopRun> run);
    // Saves the stopped recording's record; when that fails (a full disk), tries again every
    // 30 s while the program runs, so that the recording does not stay "being written", and
    // queues it for processing once a retry has written it.
    void saveStopped(const RecordingInfo& record, int attempt);
    // Whether the recording's folder is there with its media file in it.
    bool holdsMedia(const RecordingInfo& record) const;
    void showSavedNotice(const RecordingInfo& record, const StopReason& reason);
    void showStopNotice(const StopReason& reason, const RecordingInfo& record);
    void showFailure(const StopReason& reason);
    void showRecording(const std::string& id);
    std::filesystem::path mediaFile(const RecordingInfo& record) const;

    // Health.
    void verdictChanged(CaptureWatchdog::Verdict verdict, CaptureWatchdog::Verdict previous, double elapsed);
    void checkStalledSource(CaptureWatchdog::Missing kind, bool first, double elapsed);
    void reportStall(CaptureWatchdog::Missing kind, double at);

    // Launch and team.
    void noticeRecovered(const std::vector<RecordingInfo>& found);
    void resumeTeamUploadsRound(std::function<void()> done);
    void share(const std::string& id, bool shared);
    void finished(const std::string& id, bool notesOnly);
    void copyFileOf(const std::string& id, const std::string& videoFile);
    std::optional<std::string> readRecordingFile(const std::string& id, std::string_view name) const;

    Services m_services;
    RecordingAlerts m_alerts;
    RecordingStateMarker m_marker;
    IndicatorSurfaces m_noSurfaces; // used when the services bring none
    RecordingIndicator m_indicator;
    CallWatcher m_calls;
    CalendarMeetingReminders m_calendarReminders;
    RecordingsWindow m_window;
    std::unique_ptr<RecordingURLHandler> m_urlHandler;

    std::unique_ptr<ShortcutRegistrar::Registration> m_shortcut;
    std::unique_ptr<ShortcutRegistrar::Registration> m_pickShortcut;
    std::unique_ptr<ShortcutRegistrar::Registration> m_audioShortcut;

    State m_state = State::idle;
    std::unique_ptr<MediaRecorder> m_recorder;
    std::shared_ptr<LiveSession> m_liveMeeting;
    std::optional<RecordingInfo> m_current;
    bool m_microphone = true;
    double m_startedAt = 0;
    std::optional<MainQueue::TimerID> m_ticker;
    AudioHealth m_lastHealth = AudioHealth::waiting;
    bool m_heardVoice = false;
    std::optional<std::string> m_microphoneUID;
    std::optional<RecordingInfo> m_lastSaved;
    std::optional<std::string> m_activeID;
    // The stopped recordings whose record the disk had no room for, while `saveStopped` still
    // retries them: they are this program's own, not unfinished ones for recovery to take up.
    std::set<std::string> m_savesPending;
    CaptureWatchdog::Expect m_expect;
    CaptureWatchdog::Verdict m_verdict = CaptureWatchdog::Verdict::waiting();
    std::vector<CaptureIssue> m_issues;
    bool m_stallReported = false;
    bool m_videoStallReported = false;
    double m_lastSourceCheck = 0;
    bool m_checkingSource = false;
    std::optional<RecordingPermissionProblem> m_permissionProblem;
    std::optional<MainQueue::TimerID> m_permissionTimer;
    std::optional<MenuBarState::Recording> m_menuRecording;
    std::optional<std::string> m_pendingTitle;
    std::optional<MeetingIdentity> m_pendingMeetingIdentity;
    std::map<std::string, AgendaMeeting> m_calendarMeetings;
    std::optional<std::uint64_t> m_meetingLaunchID;
    std::uint64_t m_lastLaunchID = 0;
    std::uint64_t m_accessGeneration = 1;
    std::vector<Connection> m_connections;

    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    SerialQueue m_work{"tovrin.recording"}; // last: joins its worker before anything else goes
};

} // namespace tovrin
