#include "OrvelUI/App/DaemonStartup.hpp"

#include <signal.h>

#include "OrvelCore/App/AccessibilityWait.hpp"
#include "OrvelCore/App/DockController.hpp"
#include "OrvelCore/App/MicrophoneMigration.hpp"
#include "OrvelCore/App/ModelWarmup.hpp"
#include "OrvelCore/App/QuitFlow.hpp"
#include "OrvelCore/App/SettingsChangeHandler.hpp"
#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/App/Updater.hpp"
#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/MicrophoneArming.hpp"
#include "OrvelCore/Capture/SessionWatcher.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelCore/Transcription/ModelSwitcher.hpp"
#include "OrvelUI/App/LinuxCaptureStack.hpp"
#include "OrvelUI/App/TrayIcon.hpp"
#include "Platform/Linux/DBusSessionEvents.hpp"
#include "Platform/Linux/InotifyFileWatcher.hpp"
#include "Platform/Linux/SignalPipe.hpp"

#include <QCoreApplication>

namespace tovrin {
namespace {

using Folder = Paths::Layout::Folder;

std::filesystem::path folderOf(Folder folder) {
    return Paths::Layout::folder(Paths::Layout::current(), folder);
}

// The parts of the start-up order that later builds add, named once at start-up.
constexpr const char* partsNotInThisBuild =
    "start-up: not part of this build: the hotkey monitor, the recording indicator, the menu bar and settings "
    "window (a tray menu stands in), the first-run window, the dictionary, the dictation history and voice notes, "
    "text delivery and the dictation controller, the recording controller and the recordings window, the account "
    "gate";

const char* sessionEventName(SessionWatcher::Event event) {
    switch (event) {
    case SessionWatcher::Event::willSleep: return "sleep";
    case SessionWatcher::Event::screenLocked: return "screen locked";
    case SessionWatcher::Event::screenSaver: return "screen saver";
    case SessionWatcher::Event::sessionResigned: return "user switched";
    }
    return "?";
}

} // namespace

DaemonStartup::DaemonStartup(Given given)
    : m_given(std::move(given)) {}

DaemonStartup::~DaemonStartup() {
    // The observer captured this object's parts; none of them outlives it.
    m_given.store.observers.clear();
    UpdateStatus::setShared(nullptr);
}

int DaemonStartup::run() {
    start();
    return QCoreApplication::exec();
}

void DaemonStartup::start() {
    const DaemonOptions& options = m_given.options;
    SettingsStore& store = m_given.store;
    MainQueue& queue = m_given.mainQueue;

    // The application is an accessory (tray) application: on Linux nothing to switch.
    Log::info(partsNotInThisBuild);

    // The microphone: the one-time move of a phone back to the system default, then the
    // preferred dictation input.
    m_captureStack = std::make_unique<LinuxCaptureStack>();
    m_inputs = std::make_unique<InputDevice>(m_captureStack->devices());
    try {
        migrateMicrophone(store, m_captureStack->devices().snapshot(), [](const AudioDeviceInfo& device) {
            return MicrophoneArming::kind(device) == MicrophoneArming::Kind::continuity;
        });
    } catch (const std::exception& error) {
        // Without the sound server no device can be looked at; the move waits for the next launch.
        Log::warning(std::string("microphone: ") + error.what());
    }
    m_inputs->setPreferredUID(store.current().recording.microphoneID);

    // The dictation capture and its spool folder; what an earlier run left there is recovered
    // by the dictation.
    m_capture = std::make_unique<AudioCapture>(options.captureMode,
                                               AudioCapture::Services{.audio = m_captureStack->audio(),
                                                                      .inputs = *m_inputs,
                                                                      .permissions = m_captureStack->permissions(),
                                                                      .resamplers = m_captureStack->resamplers(),
                                                                      .clock = m_given.clock});
    const auto spoolFolder = folderOf(Folder::appSupport) / "dictation-spool";
    m_leftovers = AudioSpool::leftovers(spoolFolder);
    m_capture->spoolFolder = spoolFolder;

    // Updates, only in the application.
    m_updateStatus = std::make_unique<UpdateStatus>();
    UpdateStatus::setShared(m_updateStatus.get());
    if (AppLaunch::isApp()) {
        m_updater = std::make_unique<Updater>(Updater::Services{
            .mainQueue = queue,
            .status = *m_updateStatus,
            .configuration = UpdateConfiguration::build(),
            .downloadFolder = folderOf(Folder::caches) / "updates",
            .installedTree = AppBundle::url(),
            .confirmRestart =
                [this](const std::string& version) {
                    return m_given.alerts.present({.title = localized("Restart Tovrin to update?"),
                                                   .text = localizedFormat("Tovrin %@ is ready to install.", {version}),
                                                   .buttons = {localized("Restart to Update"), localized("Later")}}) ==
                           0;
                },
            .relaunch = [] { AppLaunch::relaunch([] { QCoreApplication::quit(); }); },
        });
        m_updater->start();
    }

    // The tray menu, standing in for the menu bar.
    m_tray = std::make_unique<TrayIcon>(TrayIcon::Actions{
        .onRecord = [this] { recordingCommand(RecordingURLHandler::Command::start); },
        .onStop = [this] { recordingCommand(RecordingURLHandler::Command::stop); },
        .onQuit = [this] { requestTerminate(); },
    });
    m_tray->setRecordingAvailable(m_recordingCommands.isFilled());
    m_tray->setStatus(localized("loading the speech model"));

    // The model switcher, with the shared load status.
    m_loadStatus = std::make_unique<ModelLoadStatus>();
    m_modelSwitcher = std::make_unique<ModelSwitcher>(
        ModelSwitcher::Services{
            .mainQueue = queue,
            .makeTranscriber =
                [this](const TranscriptionModel& model) {
                    return WhisperTranscriber::make(
                        {.mainQueue = m_given.mainQueue, .engine = m_given.engine, .hub = m_given.hub}, model);
                },
            .isCached = [](const TranscriptionModel& model) { return WhisperTranscriber::isCached(model); },
        },
        m_given.model, m_given.transcriber, *m_loadStatus);

    // Sleep, screen lock and user switches, which end a dictation as a saved one.
    m_sessionEvents = std::make_unique<DBusSessionEvents>();
    m_sessionWatcher = std::make_unique<SessionWatcher>(*m_sessionEvents, queue, [](SessionWatcher::Event event) {
        Log::info(std::string("session: ") + sessionEventName(event));
    });
    if (!m_leftovers.empty())
        Log::info("recovery: " + std::to_string(m_leftovers.size()) +
                  " dictation(s) left on disk; they are transcribed once dictation is part of this build");

    // The URL schemes. Links from outside may open only recordings the library lists.
    m_urlHandler = std::make_unique<RecordingURLHandler>(
        [this](RecordingURLHandler::Command command) { recordingCommand(command); });
    m_urlHandler->onOpen = [slot = m_openRecording](std::optional<std::string> id, std::optional<double> time,
                                                    bool team) {
        if (!slot.isFilled()) Log::info("recordings: the recordings window is not part of this build");
        slot(std::move(id), time, team);
    };
    m_urlHandler->onJoin = [slot = m_openJoinLink](const std::string& url) {
        if (!slot.isFilled()) Log::info("team: joining a team is not part of this build");
        slot(url);
    };
    m_urlHandler->isListedRecording = [](const std::string& id, bool team) {
        if (team) return false; // the team's shared list comes with team sharing
        try {
            return RecordingLibrary{folderOf(Folder::recordings)}.load(id).has_value();
        } catch (const std::exception&) {
            return false;
        }
    };
    m_urlHandler->isSignInPending = [] { return false; }; // no sign-in can be under way without the account
    m_urlHandler->onInstallUpdate = [this] {
        if (m_updater) m_updater->installReady(true);
    };

    // The application's delegate and the quit handler.
    m_dock = std::make_unique<DockController>(store, AppLaunch::isApp());
    m_quit = std::make_unique<QuitFlow>(queue, m_slots, QuitFlow::Dictation{},
                                        QuitFlow::Application{
                                            .requestTerminate = [this] { requestTerminate(); },
                                            .replyTerminate =
                                                [this] {
                                                    if (m_terminatePending) QCoreApplication::quit();
                                                },
                                            .exitProcess = [](int status) { QCoreApplication::exit(status); },
                                        });
    m_dock->shouldTerminate = [this] { return m_quit->shouldTerminate(); };

    // The settings observer, then the watch of settings.json.
    store.observers.push_back(SettingsChangeHandler({
        .hotkeyOption = options.hotkey,
        .triggerNames =
            [](const HotkeySettings& section) {
                const std::string name = section.combo   ? "combo"
                                         : section.chord ? "chord"
                                                         : std::string(rawValue(section.key));
                return SettingsChangeHandler::TriggerNames{name, name};
            },
        .selectModel = [this](const std::optional<std::string>& id) { m_modelSwitcher->select(id); },
        .setPreferredMicrophone = [this](const std::optional<std::string>& id) { m_inputs->setPreferredUID(id); },
        .applyDock = [this](bool show) { m_dock->apply(show); },
        .recordingSlots = m_slots,
    }));
    m_fileWatcher = std::make_unique<InotifyFileWatcher>(queue);
    store.startWatching(*m_fileWatcher, queue);

    // The warm-up; the dictation key would be set up after its first success.
    m_warmup = std::make_unique<ModelWarmup>(
        queue,
        ModelWarmup::Steps{
            .warmUp = [transcriber =
                           m_given.transcriber](Completion<void> done) { transcriber->warmUp({}, std::move(done)); },
            .onLoading = [this] { m_tray->setStatus(localized("loading the speech model")); },
            .onFailed = [this] { m_tray->setStatus(localized("the speech model failed to load; trying again")); },
            .onTapDisabled = [this] { m_tray->setStatus(localized("the dictation key cannot be watched")); },
            .whenWarm =
                [this] {
                    m_tray->setStatus({});
                    Log::info("hotkey: dictation is not part of this build; the key is not watched");
                },
        });
    m_warmup->start();

    // SIGINT becomes a quit; SIGTERM saves a running recording, then quits.
    m_signals = std::make_unique<SignalPipe>(std::vector<int>{SIGINT, SIGTERM}, [this](int signalNumber) {
        if (signalNumber == SIGINT)
            m_quit->interruptReceived();
        else
            m_quit->terminateReceived();
    });

    // URLs from later launches, and the one this launch carried.
    AppLaunch::receiveURLs(queue, [this](std::string url) { routeURL(url); });
    if (const auto& url = AppLaunch::launchArguments().url) {
        queue.post([this, url = *url] { routeURL(url); });
    }

    Log::info("model: " + m_given.model.id + " · inject: " +
              (options.injectMode == InjectMode::typeUnicode ? "type-unicode" : "paste") + " · ^C to quit");
}

void DaemonStartup::routeURL(const std::string& url) {
    m_urlHandler->route(url);
}

void DaemonStartup::recordingCommand(RecordingURLHandler::Command command) {
    if (!m_recordingCommands.isFilled()) {
        Log::info("recording: " + std::string(rawValue(command)) +
                  " ignored; the recording controller is not part of this build");
        return;
    }
    m_recordingCommands(command);
}

void DaemonStartup::requestTerminate() {
    switch (m_dock->applicationShouldTerminate()) {
    case TerminateReply::now: QCoreApplication::quit(); return;
    case TerminateReply::later: m_terminatePending = true; return;
    case TerminateReply::cancel: return;
    }
}

} // namespace tovrin
