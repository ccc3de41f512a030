#pragma once

// What the design scenes share: the run and the windows more than one group of pictures uses.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <system_error>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Design/DesignOptions.hpp"
#include "OrvelCore/Design/DesignRecorders.hpp"
#include "OrvelCore/Design/LongSamples.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Design/RecordingCopy.hpp"
#include "OrvelCore/Design/SampleData.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Platform/MemoryKeychain.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Settings/SettingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "OrvelCore/Capture/AudioHealth.hpp"
#include "OrvelCore/Dictation/DeliveryError.hpp"
#include "OrvelCore/Dictation/DictationRecords.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Onboarding/OnboardingModel.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"
#include "OrvelUI/Account/AccountPopoverView.hpp"
#include "OrvelUI/Ask/AskView.hpp"
#include "OrvelUI/Meetings/AgendaPanel.hpp"
#include "OrvelUI/Meetings/CompactAgenda.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/NoTeamView.hpp"
#include "OrvelUI/Recordings/TaskListView.hpp"
#include "OrvelUI/MenuBar/QtIndicatorSurfaces.hpp"
#include "OrvelUI/Onboarding/OnboardingView.hpp"
#include "OrvelUI/Design/WindowCapture.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Settings/SettingsWindowView.hpp"
#include "OrvelUI/Team/TeamWindows.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"

namespace tovrin::design {

namespace fs = std::filesystem;

struct DesignViewServices;

// What a self-check found: its report, its line of the capture log and whether it held.
struct ProbeVerdict {
    std::string name; // "trash-confirmation": the report is "<name>.json"
    Json report = Json::object();
    std::string line;
    bool held = false;
};

// The loop's wall clock: TOVRIN_DESIGN_NOW (an ISO-8601 moment) holds it still, so that the
// pictures come out the same from run to run.
class DesignClock final : public Clock {
public:
    explicit DesignClock(std::optional<Date> fixed) : m_fixed(fixed) {}
    WallTime now() const override { return m_fixed ? *m_fixed : std::chrono::system_clock::now(); }
    Uptime uptime() const override { return std::chrono::steady_clock::now().time_since_epoch(); }

private:
    std::optional<Date> m_fixed;
};

// Everything the scenes share, made once before the first pass.
struct DesignRun {
    DesignRun(const DesignOptions& options, fs::path out, fs::path workspace, std::optional<Date> now)
        : options(options)
        , out(std::move(out))
        , workspace(std::move(workspace))
        , clock(now)
        , timers(queue)
        , sceneClock(clock, timers)
        , store(this->workspace / "settings.json")
        , library{this->workspace / "recordings"} {}

    const DesignOptions& options;
    fs::path out;
    fs::path workspace;
    QtMainQueue queue;
    DesignClock clock;
    SceneTimers timers;
    SceneClock sceneClock; // what the pills' meters time their levels by
    CaptureLog log;
    UserDefaults defaults; // in memory
    MemoryKeychain keychain;
    OpenAppAccess access;
    SettingsStore store;
    RecordingLibrary library;
    std::unique_ptr<AccountStore> account = AccountStore::preview(AccountStore::Preview::connected, clock.now());
    std::unique_ptr<ThemeEnvironment> theme;
    std::unique_ptr<TeamSyncModel> team;
    std::unique_ptr<RecordingLive> live;
    std::unique_ptr<RecordingsWindow> recordings;
    SampleLibraryResult samples;
    std::optional<std::string> copiedID;
    std::optional<std::string> voiceNoteID; // the sample voice note of the dictation pictures
    std::optional<LongSamples> longSamples;  // only for the column and recording-view pictures
    std::unique_ptr<DictationHistory> dictations; // only for the dictation pictures
    std::shared_ptr<DesignViewServices> views;    // what the detail and dictation pages use
    std::unique_ptr<CaptureTarget> target;
    std::set<std::string> told; // what was said to be not available yet, once a run
    std::optional<ProbeVerdict> verdict; // the self-check's, when one runs instead of the pictures

    QWidget* recordingsWidget() {
        auto* surface = recordings ? dynamic_cast<QtRecordingsWindow*>(recordings->surface()) : nullptr;
        return surface ? &surface->view() : nullptr;
    }

    void unavailable(std::string_view what) {
        if (!told.insert(std::string(what)).second) return;
        Log::warning("design: " + std::string(what) + " pictures are not available yet");
    }
};

// A window of its own for one picture: the view at the top left of the screen, the window
// sized to what the view needs (at least `width` × `height`).
std::unique_ptr<QWidget> pictureWindow(QWidget* content, int width, int height);

// What the settings pages of the pictures edit: the sample store and workspace, with
// `account`; the login entry is read, never changed.
SettingsViewServices settingsServices(DesignRun& run, AccountStore& account);

// The settings window on one tab, with `account` as its account; none when it was not made.
struct SettingsPicture {
    std::unique_ptr<SettingsWindow> controller;
    SettingsWindowWidget* widget = nullptr;
};

SettingsPicture settingsWindow(DesignRun& run, AccountStore& account);

// The first-run view in a window of `width` × `height`.
struct WelcomePicture {
    std::unique_ptr<AccountStore> account;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<QWidget> window;
    OnboardingView* view = nullptr; // in `window`
};

WelcomePicture welcomeWindow(DesignRun& run, AccountStore::Preview state, OnboardingStep step, int offset,
                             int height, std::optional<Settings> settings = std::nullopt);

// The recordings window's detail and dictation pages, over the run's readers and inert
// stand-ins for the desktop (no sound, no browser, no clipboard).
std::shared_ptr<DesignViewServices> makeViewServices(DesignRun& run);
void provideViewScreens(DesignRun& run, RecordingsModel& model, RecordingsScreens& screens);

// `seconds` of a speech-like sound in the audio file `name` of the workspace; none when it
// could not be written.
std::optional<fs::path> writeSampleAudio(const fs::path& workspace, const std::string& name, int seconds);
// The long samples (and, for the recording view, their relatives) when those pictures are
// asked for.
void writeViewSamples(DesignRun& run, const SampleVideoOfLength& videoOfLength, const std::optional<fs::path>& audio);
// The sample dictation history and voice note when the dictation pictures are asked for.
void seedDesignDictations(DesignRun& run);
// "column-audio-card.png": the evidence card of the audio sample's first task.
SceneTask evidenceCard(DesignRun& run);

// The self-check of the `--calendar-auth` option ("google" or "outlook"): the provider's
// sign-in with the packaged client, up to the browser, which is not opened. Writes
// "calendar-auth-<provider>.json" and the capture log; 0 when the sign-in reached the browser
// with the provider's request, else 1.
int calendarAuthProbe(const std::string& provider, const fs::path& out, std::ostream& errors);
// The self-check of `--calendar-distribution`: the clients packaged with the program, with no
// user file, keyring, network or calendar read. Writes "calendar-distribution.json" and the
// capture log; 0 when each provider's client ships and forms its provider's request, else 1.
int calendarDistributionProbe(const fs::path& out, std::ostream& errors);

// The self-checks that take pictures, each run instead of the two passes, each leaving its
// verdict in `run.verdict`:
// `--trash-confirmation`: the confirmation of a move to the Trash for one and for several
// sample recordings, pictured in both appearances and cancelled; it holds when each
// confirmation asked with Cancel as its default and nothing was moved or removed.
SceneTask trashConfirmationProbe(DesignRun& run);
// `--meeting-identity-images <folder>`: the person and company badges drawn with the folder's
// "person.png" and "company.png", in both appearances; it holds when both are usable
// pictures and every badge draws its own.
SceneTask meetingIdentityProbe(DesignRun& run);
// `--source-lifetime`: a window of its own, picked as a screen source on the X display, is
// closed while a second stays open; it holds when the closed one reads as gone (its grabs and
// the window list) and the open one does not, and the notice of the ended source is pictured.
SceneTask sourceLifetimeProbe(DesignRun& run);
// Writes the verdict's report and the run's capture log with the verdict's line last.
int finishPictureProbe(DesignRun& run, std::ostream& errors);

// The groups of pictures, each in its own file.
SceneTask settingsScenes(DesignRun& run);
SceneTask accountGroup(DesignRun& run);
SceneTask meetingWidgetsGroup(DesignRun& run);
SceneTask dictationGroup(DesignRun& run);
SceneTask agendaGroup(DesignRun& run, DesignGroup group);
SceneTask columnGroup(DesignRun& run);
SceneTask recordingViewGroup(DesignRun& run);
// From the focused ask bar of the home to the team place: the detail view of the featured
// sample, a recording being processed, and the Ask place with its sample conversation.
SceneTask detailScenes(DesignRun& run);
// The recordings window on the seeded dictations, then on the sample voice note.
SceneTask dictationPages(DesignRun& run);

} // namespace tovrin::design
