#include "OrvelUI/App/RecordingStack.hpp"

#include <mutex>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AccountAccess.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Recordings/RecordingsWiring.hpp"
#include "OrvelCore/Evidence/EvidenceExports.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelUI/Evidence/QtEvidenceRenderer.hpp"
#include "OrvelUI/Handoff/HandoffPasteboard.hpp"
#include "OrvelUI/Handoff/SendMenu.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "OrvelCore/Processing/Diarizer.hpp"
#include "OrvelCore/Processing/EngineNotesStage.hpp"
#include "OrvelCore/Processing/LiveNotesWriter.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"
#include "OrvelCore/Processing/ProcessingTranscriber.hpp"
#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Recording/GlobalShortcutRegistrar.hpp"
#include "OrvelCore/Recording/MediaReaderProbe.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Recording/ProcessorPipeline.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Meetings/LocalCalendarAttendees.hpp"
#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"
#include "OrvelCore/Recording/RecordingController.hpp"
#include "OrvelCore/Recording/RecordingLiveWork.hpp"
#include "OrvelCore/Recording/RecordingNotifications.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/Team/TeamSync.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelUI/App/LinuxCaptureStack.hpp"
#include "OrvelUI/Capture/QtRecordingSourcePicker.hpp"
#include "OrvelUI/Ask/AskView.hpp"
#include "OrvelUI/Meetings/AgendaPanel.hpp"
#include "OrvelUI/Meetings/CompactAgenda.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/DictationScreens.hpp"
#include "OrvelUI/Recordings/NoTeamView.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Recordings/TaskListView.hpp"
#include "OrvelUI/Team/TeamWindows.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"
#include "Platform/Linux/ClusteringDiarizationEngine.hpp"
#include "Platform/Linux/DBusNotifier.hpp"
#include "Platform/Linux/EdsLocalCalendars.hpp"
#include "Platform/Linux/FFmpegAudioResampler.hpp"
#include "Platform/Linux/PulseAudioFilePlayers.hpp"
#include "Platform/Linux/QtTrash.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/FFmpegVideoFrameSource.hpp"
#include "Platform/Linux/QtImageProbe.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Platform/Linux/TesseractTextRecognizer.hpp"
#include "Platform/Linux/UnavailableLiveSpeechEngine.hpp"

// Qt last: its "emit" keyword would clash with the signals of the core headers.
#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QWindow>

namespace tovrin {
namespace {

std::filesystem::path recordingsFolder() {
    return Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::recordings);
}

std::filesystem::path meetingImagesFolder() {
    return Paths::Layout::current().new_.caches / "meeting-images";
}

} // namespace

struct RecordingStack::Parts {
    explicit Parts(Given& given)
        : given(given)
        , host(ownedHost(EngineHost::current(given.mainQueue), tools))
        , defaults(AppLaunch::configFolderInUse() / UserDefaults::fileName)
        , account(AccountStore::Options{.keychain = &keychain,
                                        .userDefaults = &defaults,
                                        .queue = &given.mainQueue,
                                        .clock = &given.clock,
                                        .workspace = &workspace})
        , readiness(given.mainQueue, given.clock, SummaryEngine::ReadinessCache::Probes::live(host, account))
        , engines(SummaryEngine::Services::make(given.mainQueue, given.clock, host, account, readiness))
        , library{recordingsFolder()}
        , live(given.clock)
        , diarizer(diarizationEngines)
        , speakers(SpeakerIdentification::Sources::of(reader, diarizer, text.get()))
        , notes(std::make_shared<EngineNotesStage>(EngineNotesStage::Services{
              .mainQueue = given.mainQueue,
              .library = library,
              .live = live,
              .finalPass =
                  [this](SummaryEngine::FinalPassRequest request, std::stop_token stop,
                         Completion<std::optional<SummaryEngine::Summary>> completion) {
                      SummaryEngine::finalPass(engines, std::move(request), std::move(stop), std::move(completion));
                  },
              .hasSession = [this] { return account.sessionToken().has_value(); },
              .readers = VideoVisualContext::Readers{video, text},
              .accountName = [] { return SpeakerIdentification::accountFullName(); },
              .serviceConfigured = [this] { return account.isConfigured(); },
          }))
        , liveWork(LiveWorkStarter::Services{
              .transcription = {given.mainQueue, liveSpeech, std::make_shared<FFmpegAudioResamplerFactory>()},
              .meeting = {given.mainQueue, given.clock},
              .writer =
                  [this](const RecordingInfo& record, const RecordingSettings& settings, const TeamSettings& team) {
                      return LiveNotesWriter::make(engines, record, settings, team, std::nullopt);
                  },
              .settings = given.store,
              .recognizer = text.get(),
          })
        , processor(processorServices())
        , pipeline(processor, liveWork, library, reader, given.mainQueue)
        , http(given.mainQueue)
        , team(TeamSyncModel::Services{
              .queue = given.mainQueue,
              .clock = given.clock,
              .settings = given.store,
              .library = library,
              .keychain = keychain,
              .makeBucket = TeamSyncModel::s3Buckets(http, given.clock),
              .allowsAccess = [this] { return access.allowsCapture(); },
              .accountFullName = [] { return SpeakerIdentification::accountFullName(); },
              .session = &http,
              .copyText = [this](const std::string& text) { workspace.copyText(text); },
              .mediaLength = [this](const std::filesystem::path& media) { return reader.probe(media).duration; },
          })
        , recorders(given.capture.services(given.mainQueue, given.clock))
        , probe(reader)
        , access(account, given.mainQueue, AppLaunch::isApp(), given.accessHooks)
        , notifications(notifier, given.mainQueue, [] { return AppLaunch::isApp(); })
        , shortcuts(given.shortcuts, given.mainQueue)
        , picker(given.capture.screens())
        , controller(RecordingController::Services{
              .mainQueue = given.mainQueue,
              .clock = given.clock,
              .settings = given.store,
              .menuBar = given.menuBar,
              .library = library,
              .live = live,
              .pipeline = pipeline,
              .team = team,
              .recorders = recorders,
              .media = probe,
              .screens = given.capture.screens(),
              .microphoneUsers = given.capture.microphoneUsers(given.mainQueue),
              .permissions = given.capture.permissions(),
              .inputs = given.inputs,
              .access = access,
              .alerts = given.alerts,
              .notifications = notifications,
              .workspace = workspace,
              .pasteboard = pasteboard,
              .shortcuts = shortcuts,
              .shortcutStatus = shortcutStatus,
              .updateStatus = given.updateStatus,
              .defaults = defaults,
              .evidence = evidence,
              .sourcePicker = picker,
              .relaunch = given.relaunch,
              .isApp = [] { return AppLaunch::isApp(); },
              .didMigrate = [] { return AppLaunch::didMigrate(); },
              .calendarAccountNames =
                  [this] {
                      std::vector<std::string> names;
                      for (const auto& [provider, name] : calendars.names)
                          names.push_back(name);
                      return names;
                  },
              .indicatorSurfaces = given.indicatorSurfaces,
              .startListing = given.startListing,
          }) {
        {
            std::lock_guard lock(attendeeLookup.mutex);
            attendeeLookup.calendars = &localCalendars;
        }
        pipeline.startListing = given.startListing;
        controller.window().model.agenda.use({given.mainQueue, given.clock, calendars, localCalendars});
        makeTeamWindows();
        // The recordings window: drawn by Qt when there is a widget application, moving
        // recordings to the desktop's trash, active with the application.
        auto& recordings = controller.window();
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            recordings.makeSurface = [this, &queue = given.mainQueue,
                                      modelStatus = given.modelStatus](RecordingsWindow& owner) {
                RecordingsScreens screens;
                screens.modelStatus = modelStatus;
                screens.takenShortcuts = [this] {
                    return TakenShortcuts{shortcutStatus.recordTaken, shortcutStatus.pickTaken,
                                          shortcutStatus.audioTaken};
                };
                RecordingsModel& model = owner.model;
                screens.taskList = [this, &model, &queue](QWidget* parent) {
                    auto* tasks = new TaskListView(model, queue, parent);
                    // A task's popover and send menu reach the task systems through the keyring.
                    tasks->keychain = &keychain;
                    tasks->evidenceTools = &evidenceTools;
                    tasks->images = &meetingImages;
                    tasks->workspace = &workspace;
                    tasks->rebuild();
                    return tasks;
                };
                screens.noTeam = [&model](QWidget* parent) { return new NoTeamView(model, parent); };
                screens.agendaPanel = [&model](QWidget* parent) {
                    return new AgendaPanel(model.agenda, model, parent);
                };
                screens.compactAgenda = [&model](QWidget* parent) {
                    return new CompactAgenda(model.agenda, model, parent);
                };
                screens.installUpdate = this->given.installUpdate;
                screens.ask = [this, &model](QWidget* parent) {
                    return new AskView(model, &workspace, &meetingImages, parent);
                };
                screens.askBarDock = [&model, &queue](const AskBarDock& dock, QWidget* container) {
                    return new AskBarDockView(dock, model, model.ask, queue, container);
                };
                screens.detail = [this, &model, &queue](const OpenRecording& opened, QWidget* parent) {
                    return new RecordingDetailView(model, opened,
                                                   RecordingDetailServices{.mainQueue = queue,
                                                                           .renderQueue = posterQueue,
                                                                           .reader = reader,
                                                                           .players = mediaPlayers,
                                                                           .pasteboard = &pasteboard,
                                                                           .peaks = &peaks,
                                                                           .workspace = &workspace,
                                                                           .chooseExportTarget = {},
                                                                           .ask = &model.ask,
                                                                           .settings = &this->given.store,
                                                                           .keychain = &keychain,
                                                                           .evidence = &evidenceTools},
                                                   parent);
                };
                provideDictationScreens(
                    screens, model,
                    DictationScreenServices{.mainQueue = queue,
                                            .audio = dictationAudio,
                                            .pasteboard = pasteboard,
                                            .workspace = workspace,
                                            .makePlayer =
                                                [this, &queue](const std::filesystem::path& file) {
                                                    auto player = std::make_unique<MediaPlayerController>(
                                                        queue, posterQueue, reader, mediaPlayers);
                                                    player->setUrl(file);
                                                    return player;
                                                },
                                            .peaks = &peaks});
                return std::make_unique<QtRecordingsWindow>(owner, queue, std::move(screens), &workspace);
            };
        recordings.applicationActive = [] {
            return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
        };
        recordings.model.recycle = RecordingsModel::trashRecycle(std::make_shared<QtTrash>());
        RecordingsWiring::connect(recordings.model, {.engines = engines,
                                                     .access = access,
                                                     .account = account,
                                                     .host = host,
                                                     .keychain = keychain,
                                                     .workspace = workspace});
        recordings.model.handoff.askForFolder = [](Handoff::Agent agent, std::function<void(std::optional<std::string>)> chosen) {
            chosen(chooseAgentFolder(agent == Handoff::Agent::claude ? HandoffAgent::claude : HandoffAgent::codex, nullptr));
        };
        recordings.model.handoff.copyImage = [this](const std::string& png) { EvidenceExporter::copyImage(pasteboard, png); };
        recordings.model.handoff.copyFiles = [this](const std::vector<std::filesystem::path>& files) {
            pasteboard.restore(Handoff::cardFilesItem(files));
        };
        recordings.model.handoff.askForSaveFile = [](const std::string& name,
                                                     std::function<void(std::optional<std::filesystem::path>)> chosen) {
            chosen(askForSaveFile(nullptr, name));
        };
        recordings.model.handoff.copyEmailTexts = [this](const Handoff::Email& email) {
            Handoff::copyEmailText(pasteboard, email.text, email.html);
        };
        // Coming to the front re-checks the permissions and refreshes the agenda.
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &activation,
                             [this](Qt::ApplicationState state) {
                                 if (state == Qt::ApplicationActive) controller.applicationDidBecomeActive();
                             });
    }

    // The team storage and join windows of the controller, behind the account gate.
    void makeTeamWindows() {
        auto fullName = [] { return SpeakerIdentification::accountFullName(); };
        auto gate = [this] { return access.requestAccess(); };
        teamStorage = std::make_unique<TeamStorageWindow>(TeamStorageWindow::Services{
            .store = given.store,
            .keychain = &keychain,
            .previewKeys = std::nullopt,
            .check =
                [this](const TeamSettings& team, const TeamKeychain::Keys& keys,
                       std::function<void(std::optional<std::string>)> done) {
                    checkTeamStorage(team, keys, http, given.clock, std::move(done));
                },
            .requestAccess = gate,
            .accountFullName = fullName,
        });
        joinTeam = std::make_unique<JoinTeamWindow>(JoinTeamWindow::Services{
            .store = given.store,
            .keychain = keychain,
            .session = http,
            .copyText = [this](const std::string& text) { workspace.copyText(text); },
            .requestAccess = gate,
            .accountFullName = fullName,
        });
        teamStorage->onSaved = [this] { controller.teamWindowsChanged(); };
        joinTeam->onChanged = [this] { controller.teamWindowsChanged(); };
        controller.showTeamStorage = [this] { teamStorage->show(); };
        controller.showJoinTeam = [this](std::optional<std::string> link) { joinTeam->show(link.value_or("")); };
    }

    RecordingProcessor::Services processorServices() {
        return {
            .mainQueue = given.mainQueue,
            .clock = given.clock,
            .library = library,
            .settings = given.store,
            .live = live,
            .defaults = defaults,
            .transcriber = [this] { return processingTranscriber(given.transcriber()); },
            .context = given.context,
            .makeTranscriber =
                [this](const TranscriptionModel& model) {
                    return processingTranscriber(WhisperTranscriber::make(
                        {.mainQueue = given.mainQueue, .engine = given.engine, .hub = given.hub}, model));
                },
            .isCached = [](const TranscriptionModel& model) { return WhisperTranscriber::isCached(model); },
            .findModel = [](const std::string& id) { return ModelRegistry::find(id); },
            .audio = [this](const std::filesystem::path& media) { return RecordingAudio(reader).speechAudio(media); },
            .identifySpeakers = [this](const SpeakerIdentification::Input& input) { return speakers.identify(input); },
            .notes = notes,
            .allowsCapture = [this] { return access.allowsCapture(); },
            .attendees =
                [this](Date start, double duration) {
                    std::lock_guard lock(attendeeLookup.mutex);
                    if (!attendeeLookup.calendars) return std::vector<std::string>{};
                    return LocalCalendarAttendees::names(*attendeeLookup.calendars, defaults, start, duration);
                },
            .accountFullName = [] { return SpeakerIdentification::accountFullName(); },
            .startLive = liveWork.starter(),
            .checkEngines =
                [this](const std::string& summarySetting) {
                    readiness.checkReadiness(SummaryEngine::order(summarySetting), [] {});
                },
            .startListing = given.startListing,
        };
    }

    // Before the rest goes, the engines' tools that still run are stopped and answer nothing.
    ~Parts() {
        {
            std::lock_guard lock(attendeeLookup.mutex);
            attendeeLookup.calendars = nullptr;
        }
        tools.close();
    }

    static EngineHost ownedHost(EngineHost host, const CLIProcess::Owner& owner) {
        host.owner = owner.claim();
        return host;
    }

    Given& given;
    SecretServiceKeychain keychain;
    CLIProcess::Owner tools;
    EngineHost host;
    UserDefaults defaults; // before the account, which reads it when it restores the session
    // The calendars that the processor's speaker pass asks for a recording's attendees, on the
    // processor's threads: closed before the calendars go, after a lookup in hand has ended.
    struct AttendeeLookup {
        std::mutex mutex;
        LocalCalendars* calendars = nullptr; // guarded by mutex
    } attendeeLookup;
    AccountStore account;
    SummaryEngine::ReadinessCache readiness;
    SummaryEngine::Services engines;
    RecordingLibrary library;
    RecordingLive live;
    FFmpegMediaReader reader;
    // Shared with the screen text's readings, which hold them while they run.
    std::shared_ptr<FFmpegVideoFrameSource> video = std::make_shared<FFmpegVideoFrameSource>();
    std::shared_ptr<TesseractTextRecognizer> text = std::make_shared<TesseractTextRecognizer>();
    ClusteringDiarizationEngineFactory diarizationEngines;
    Diarizer diarizer;
    SpeakerIdentification speakers;
    std::shared_ptr<EngineNotesStage> notes;
    UnavailableLiveSpeechEngine liveSpeech;
    RecordingLiveWork liveWork;
    RecordingProcessor processor;
    ProcessorPipeline pipeline;
    HttpSession http;
    TeamSyncModel team;
    CaptureRecorders recorders;
    MediaReaderProbe probe;
    AccountAppAccess access;
    DBusNotifier notifier;
    RecordingNotifications notifications;
    QtWorkspace workspace;
    QtPasteboard pasteboard;
    GlobalShortcutRegistrar shortcuts;
    ShortcutStatus shortcutStatus;
    QtEvidenceRenderer evidenceRenderer{reader};
    AudioPeaksStore peaks{given.mainQueue, reader};
    EvidenceTools evidenceTools{
        .renderer = evidenceRenderer,
        .mainQueue = given.mainQueue,
        .peaks = [this](const std::filesystem::path& file,
                        std::function<void(std::optional<AudioPeaks>)> answer) { peaks.peaks(file, std::move(answer)); },
        .scratchParent = ScratchFolder::parentFolder(Paths::processEnvironment, std::filesystem::temp_directory_path())};
    BackgroundEvidenceExports evidence{evidenceTools};
    QtRecordingSourcePicker picker;
    EdsLocalCalendars localCalendars{given.mainQueue};
    CalendarConnections calendars{CalendarConnections::Services{
        .mainQueue = given.mainQueue,
        .clock = given.clock,
        .defaults = defaults,
        .credentials = CalendarCredentialStore::access(keychain),
        .configuration = CalendarConnections::fileConfiguration(),
        .browser = &workspace,
        .localCalendars = &localCalendars,
        .activate =
            [] {
                for (QWindow* window : QGuiApplication::topLevelWindows())
                    if (window->isVisible()) {
                        window->raise();
                        window->requestActivate();
                    }
            },
        .reader = {},
    }};
    // The pictures of the meetings' badges, on disk among the caches; they outlive the views
    // that ask for them.
    QtImageProbe imageProbe;
    MeetingImageStore meetingImages{meetingImagesFolder(), given.mainQueue, given.clock, imageProbe,
                                    [this](const std::string& url) { return MeetingImageStore::download(url, imageProbe); }};
    // The recordings window's players and poster pictures; they outlive its views.
    PulseAudioFilePlayers mediaPlayers{reader, &given.mainQueue};
    // The one player of the dictation list's kept audio.
    DictationAudioPlayer dictationAudio{mediaPlayers, given.mainQueue};
    SerialQueue posterQueue{"poster rendering"};
    RecordingController controller;
    QObject activation; // the context of the activation connection; goes before the controller
    std::unique_ptr<TeamStorageWindow> teamStorage;
    std::unique_ptr<JoinTeamWindow> joinTeam;
};

RecordingStack::RecordingStack(Given given)
    : m_parts(nullptr) {
    // The parts keep a reference to what they were given; it lives with them.
    auto kept = std::make_unique<Given>(std::move(given));
    m_given = std::move(kept);
    m_parts = std::make_unique<Parts>(*m_given);
    AccountStore::setShared(&m_parts->account);
    CalendarConnections::setShared(&m_parts->calendars);
    MeetingImageStore::setShared(&m_parts->meetingImages);
}

RecordingStack::~RecordingStack() = default;

RecordingController& RecordingStack::controller() {
    return m_parts->controller;
}

AccountStore& RecordingStack::account() {
    return m_parts->account;
}

AccountAppAccess& RecordingStack::access() {
    return m_parts->access;
}

ShortcutStatus& RecordingStack::shortcutStatus() {
    return m_parts->shortcutStatus;
}

} // namespace tovrin
