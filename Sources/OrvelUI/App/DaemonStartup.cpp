#include "OrvelUI/App/DaemonStartup.hpp"

#include <signal.h>

#include "OrvelCore/App/AccessibilityWait.hpp"
#include "OrvelCore/App/DockController.hpp"
#include "OrvelCore/App/FeedbackMail.hpp"
#include "OrvelCore/App/MicrophoneMigration.hpp"
#include "OrvelCore/App/ModelWarmup.hpp"
#include "OrvelCore/App/QuitFlow.hpp"
#include "OrvelCore/App/SettingsChangeHandler.hpp"
#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/App/UpdateInstaller.hpp"
#include "OrvelCore/App/Updater.hpp"
#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Dictation/SpoolRecovery.hpp"
#include "OrvelCore/Dictations/DictationAudio.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/DictationKeeper.hpp"
#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Dictations/KeptAudioCleanup.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/MicrophoneArming.hpp"
#include "OrvelCore/Capture/MicrophoneWatch.hpp"
#include "OrvelCore/Capture/SessionWatcher.hpp"
#include "OrvelCore/Dictation/DictationController.hpp"
#include "OrvelCore/Dictation/DictationKeyNotice.hpp"
#include "OrvelCore/Dictation/DictionaryContext.hpp"
#include "OrvelCore/Dictation/DictionaryProcessor.hpp"
#include "OrvelCore/Dictation/DictionaryStore.hpp"
#include "OrvelCore/Dictation/HotkeyMonitor.hpp"
#include "OrvelCore/Dictation/LatencyLog.hpp"
#include "OrvelCore/Dictation/PasteboardSession.hpp"
#include "OrvelCore/Dictation/TextDelivery.hpp"
#include "OrvelCore/Dictation/TextInjector.hpp"
#include "OrvelCore/Engines/CodexCleanupProcessor.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/LibraryListing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/LoginItem.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Permissions.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/StagingFiles.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelCore/MenuBar/MainMenu.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"
#include "OrvelCore/Recording/RecordingController.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/Settings/SettingsNavigation.hpp"
#include "OrvelCore/SettingsFile/SetAsideNotice.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"
#include "OrvelCore/Transcription/ModelSwitcher.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelUI/App/LinuxCaptureStack.hpp"
#include "OrvelUI/App/RecordingStack.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "OrvelUI/MenuBar/QtIndicatorSurfaces.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelUI/Settings/SettingsWindowHost.hpp"
#include "OrvelUI/App/TrayIcon.hpp"
#include "OrvelUI/Onboarding/OnboardingWindow.hpp"
#include "Platform/Linux/AtspiAccessibility.hpp"
#include "Platform/Linux/AtspiFocusWatch.hpp"
#include "Platform/Linux/DBusIdleInhibitor.hpp"
#include "Platform/Linux/DBusSessionEvents.hpp"
#include "Platform/Linux/DesktopShortcuts.hpp"
#include "Platform/Linux/InotifyFileWatcher.hpp"
#include "Platform/Linux/QtOwnFocus.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/SignalPipe.hpp"
#include "Platform/Linux/WindowFit.hpp"
#include "Platform/Linux/X11GlobalShortcuts.hpp"
#include "Platform/Linux/X11InjectionGuard.hpp"
#include "Platform/Linux/X11KeyEventSource.hpp"
#include "Platform/Linux/X11KeyboardSynthesis.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QWidget>

namespace tovrin {
namespace {

using Folder = Paths::Layout::Folder;

std::filesystem::path folderOf(Folder folder) {
    return Paths::Layout::folder(Paths::Layout::current(), folder);
}

const char* sessionEventName(SessionWatcher::Event event) {
    switch (event) {
    case SessionWatcher::Event::willSleep: return "sleep";
    case SessionWatcher::Event::screenLocked: return "screen locked";
    case SessionWatcher::Event::screenSaver: return "screen saver";
    case SessionWatcher::Event::sessionResigned: return "user switched";
    }
    return "?";
}

SaveReason saveReasonOf(SessionWatcher::Event event) {
    switch (event) {
    case SessionWatcher::Event::willSleep: return SaveReason::asleep;
    case SessionWatcher::Event::screenLocked:
    case SessionWatcher::Event::screenSaver:
    case SessionWatcher::Event::sessionResigned: return SaveReason::screenLocked;
    }
    return SaveReason::screenLocked;
}

// The dictation trigger: the --hotkey key for this run, else the saved one.
DictationTrigger triggerOf(const DaemonOptions& options, const Settings& settings) {
    return options.hotkey ? DictationTrigger(*options.hotkey) : settings.hotkey.trigger();
}

// The dictation controller as the model switcher swaps its transcriber.
class SwitcherDictation final : public ModelSwitcher::Dictation {
public:
    explicit SwitcherDictation(DictationController& controller)
        : m_controller(controller) {}
    bool isIdle() const override { return m_controller.state() == DictationController::State::idle; }
    void setTranscriber(std::shared_ptr<Transcriber> transcriber) override {
        m_controller.setTranscriber(std::move(transcriber));
    }

private:
    DictationController& m_controller;
};

} // namespace

DaemonStartup::DaemonStartup(Given given)
    : m_given(std::move(given)) {}

DaemonStartup::~DaemonStartup() {
    m_given.transcriber->whenLoaded(nullptr);
    OnboardingWindow::uninstall();
    MainMenuBar::install(nullptr, nullptr, {});
    // The observer captured this object's parts; none of them outlives it.
    m_given.store.observers.clear();
    UpdateStatus::setShared(nullptr);
}

int DaemonStartup::run() {
    start();
    return QCoreApplication::exec();
}

void DaemonStartup::start() {
    // Every part that lists the recordings at launch is handed this one read of the library,
    // made on a thread of its own while the devices, keys and menus are set up.
    m_listing = std::make_shared<LibraryListing>(RecordingLibrary{folderOf(Folder::recordings)}, m_given.clock);
    // What writes killed part-way left in the folders written atomically; a minute spares a
    // command's write under way.
    const auto staleBefore = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const auto& folder : {AppLaunch::configFolderInUse(), folderOf(Folder::appSupport), folderOf(Folder::caches)})
        removeStaleStagingFiles(folder, staleBefore);

    // A settings.json with a mistake is kept aside before the start writes the defaults over
    // it; the user hears of it once the windows of the start are up.
    const std::optional<SettingsStore::SetAside> setAside = m_given.store.setAsideAtStart();

    // The application is an accessory (tray) application: on Linux nothing to switch.
    // Its windows open on the screen, whatever its size.
    WindowFit::install();
    startCapture();
    startDictationKey();
    startUpdates();

    startMenuBar();

    DictationKeyNotice::scheduleIfNeeded({.store = m_given.store,
                                          .mainQueue = m_given.mainQueue,
                                          .presenter = m_given.alerts,
                                          .onboardingVisible = [] { return OnboardingWindow::isVisible(); },
                                          .isApp = AppLaunch::isApp()});

    startDictation();
    startRecording();
    startURLs();
    startQuitAndSettings();
    // A tray host may read the rows before it first opens the menu.
    m_menuBar->rebuildMenu();
    // The account's gate, once the menu bar and the quit flow exist: losing access saves the
    // capture as a sign-out does, and regained access resumes the held-back work.
    m_menuAccess.target = &m_recording->access();
    m_recording->access().install([this](std::function<void()> saved) { m_quit->beforeSignOut(std::move(saved)); },
                                  [this] { m_slots.accessChanged(); });
    startOnboarding();
    // The tray, the first-run window and the microphone kept ready follow the microphones
    // as they come and go.
    m_microphoneWatch = std::make_unique<MicrophoneWatch>(m_given.mainQueue, m_captureStack->devices(), [this] {
        m_controller->microphonesChanged();
        m_recording->controller().microphonesChanged();
        OnboardingWindow::permissionsChanged();
    });

    // The dictation key's health goes to the menu bar; until the model is warm it says so.
    m_monitor->onHealthChange = [this](HotkeyHealth health) { setHotkeyHealth(health); };
    setHotkeyHealth(HotkeyHealth::modelLoading);
    startWarmup();

    // SIGINT becomes a quit; SIGTERM saves a running recording, then quits.
    m_signals = std::make_unique<SignalPipe>(std::vector<int>{SIGINT, SIGTERM}, [this](int signalNumber) {
        if (signalNumber == SIGINT)
            m_quit->interruptReceived();
        else
            m_quit->terminateReceived();
    });

    // URLs from later launches, and the one this launch carried.
    AppLaunch::receiveURLs(m_given.mainQueue, [this](std::string url) { routeURL(url); });
    if (AppLaunch::launchArguments().url) {
        m_given.mainQueue.post([this, request = AppLaunch::handOffRequest(AppLaunch::launchArguments())] {
            routeURL(request);
        });
    }
    // What an ordinary launch of the application opens, once the windows of the start are up.
    m_given.mainQueue.post([this] { applyLaunchRule(); });
    if (setAside) {
        m_given.mainQueue.post([this, notice = SetAsideNotice::make(*setAside, QDir::homePath().toStdString())] {
            m_given.alerts.present({.title = notice.title, .text = notice.text, .buttons = {localized("OK")}});
        });
    }
    // A window opened in the first moments lists the start's read; one opened later reads anew.
    m_given.mainQueue.after(LibraryListing::standsFor, [this] { m_listing.reset(); });

    Log::info("model: " + m_given.model.id + " · inject: " +
              (m_given.options.injectMode == InjectMode::typeUnicode ? "type-unicode" : "paste") + " · ^C to quit");
}

void DaemonStartup::startMenuBar() {
    m_tray = std::make_unique<TrayIcon>();
    // Without a tray host the icon is nowhere to be seen: say once how to reach the program.
    if (!m_tray->isShown())
        Log::warning("no system tray is running: use `tovrin tovrin://record/start` or the command line");
    m_menuBar = std::make_unique<MenuBarController>(MenuBarController::Services{
        .mainQueue = m_given.mainQueue,
        .clock = m_given.clock,
        .statusItem = *m_tray,
        .access = m_menuAccess,
        .updates = *m_updateStatus,
        .version = AppBundle::version(),
        .checkForUpdates = m_updater && m_updater->isRunning() ? std::function<void()>([this] { m_updater->checkNow(); })
                                                               : std::function<void()>(),
        .installUpdate =
            [this] {
                if (m_updater) m_updater->installReady(false);
            },
        .sendFeedback = [this] { sendFeedback(); },
        .quit = [this] { requestTerminate(); },
    });
    // The windows' menus, made before any window so that each window is made with its bar.
    m_mainMenu = std::make_unique<MainMenu>(MainMenu::Services{
        .menuBar = *m_menuBar,
        .access = m_menuAccess,
        .openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
        .checkForUpdates = m_updater && m_updater->isRunning() ? std::function<void()>([this] { m_updater->checkNow(); })
                                                               : std::function<void()>(),
        .sendFeedback = [this] { sendFeedback(); },
        .siteRoot = Endpoints::hostedService(),
        .language = [] { return interfaceLanguage(); },
    });
    MainMenuBar::install(m_mainMenu.get(), m_menuBar.get(), [this] { requestTerminate(); });
    // The settings window comes with the account store, a little later in the start-up.
    m_menuBar->onOpenSettings = [this] {
        if (m_settings) m_settings->window().show();
    };
    m_menuBar->onDictate = [this] {
        if (m_settings) m_settings->window().show(SettingsTab::dictation);
    };

    const Settings& settings = m_given.store.current();
    m_menuBar->setHotkey(triggerOf(m_given.options, settings));
    m_menuBar->update([&](MenuBarState& state) { state.handsFree = settings.hotkey.handsFree; });
}

void DaemonStartup::sendFeedback() {
    FeedbackMail::send([this](const FeedbackMail::Prompt& prompt) {
        Alert alert{.title = prompt.title, .text = prompt.text, .buttons = prompt.buttons};
        if (!prompt.checkBox.empty()) alert.suppression = prompt.checkBox;
        const AlertAnswer answer = m_given.alerts.answer(alert);
        return FeedbackMail::Answer{.write = answer.button == 0, .attach = answer.suppressed};
    });
}

void DaemonStartup::setHotkeyHealth(HotkeyHealth health) {
    m_menuBar->hotkeyHealth = health;
    const auto& model = m_loadStatus ? m_loadStatus->current() : std::nullopt;
    m_menuBar->modelFailure = model && model->phase.kind == ModelLoadStatus::Phase::Case::failed
                                  ? std::optional(model->headline())
                                  : std::nullopt;
    m_menuBar->updateAlert();
}

void DaemonStartup::startCapture() {
    SettingsStore& store = m_given.store;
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
}

void DaemonStartup::startDictationKey() {
    const Settings& settings = m_given.store.current();
    m_injectionGuard = std::make_unique<X11InjectionGuard>();
    m_keys = std::make_unique<X11KeyEventSource>(*m_injectionGuard);
    m_shortcuts = std::make_unique<X11GlobalShortcuts>();
    // The settings check a new shortcut against the desktop's own bindings, read anew each time.
    ShortcutConflict::setDesktopShortcutReader(&DesktopShortcuts::read);
    m_monitor = std::make_unique<HotkeyMonitor>(m_given.mainQueue, m_given.clock, *m_keys, *m_shortcuts,
                                                triggerOf(m_given.options, settings), m_given.options.debugHotkey);
    m_monitor->setAllowsHandsFree(settings.hotkey.handsFree);
    // Until the settings window comes with the recording stack, a combination held by another
    // program is reported in the log.
    m_monitor->onComboTaken = [](bool taken) {
        if (taken) Log::warning("hotkey: another program holds the dictation key combination; pick another");
    };

    // The dictation capture and its spool folder; the leftovers are taken before any capture.
    m_capture = std::make_unique<AudioCapture>(m_given.options.captureMode,
                                               AudioCapture::Services{.audio = m_captureStack->audio(),
                                                                      .inputs = *m_inputs,
                                                                      .permissions = m_captureStack->permissions(),
                                                                      .resamplers = m_captureStack->resamplers(),
                                                                      .clock = m_given.clock});
    const auto spoolFolder = folderOf(Folder::appSupport) / "dictation-spool";
    m_leftovers = AudioSpool::leftovers(spoolFolder);
    m_capture->spoolFolder = spoolFolder;
    // Nothing else uses the capture yet; from here on the controller's capture queue does.
    m_capture->standBy();
}

void DaemonStartup::startUpdates() {
    // An update a crash cut short leaves the installed tree half old, half new until settled.
    if (const auto tree = AppBundle::url()) UpdateInstaller::recover(*tree);
    m_updateStatus = std::make_unique<UpdateStatus>();
    UpdateStatus::setShared(m_updateStatus.get());
    if (!AppLaunch::isApp()) return;
    m_updater = std::make_unique<Updater>(Updater::Services{
        .mainQueue = m_given.mainQueue,
        .status = *m_updateStatus,
        .configuration = UpdateConfiguration::build(),
        .downloadFolder = folderOf(Folder::caches) / "updates",
        .installedTree = AppBundle::url(),
        .confirmRestart =
            [this](const std::string& version) {
                return m_given.alerts.present({.title = localized("Restart Tovrin to update?"),
                                               .text = localizedFormat("Tovrin %@ is ready to install.", {version}),
                                               .buttons = {localized("Restart to Update"), localized("Later")}}) == 0;
            },
        // The new version starts once this one has quit the usual way: a running dictation
        // finishes and is delivered first.
        .relaunch = [this] { AppLaunch::relaunch([this] { requestTerminate(); }); },
    });
    m_updater->start();
}

TranscriptionContext DaemonStartup::dictationContext() {
    const Settings& settings = m_given.store.current();
    const auto language = DictionaryContext::languageOf(m_modelSwitcher->model(), settings.language.code);
    TranscriptionContext context = DictionaryContext{*m_dictionary, language, settings.dictionary.examples}.context();
    context.spokenLanguages = settings.language.spoken.value_or(std::vector<std::string>{});
    return context;
}

void DaemonStartup::startDictation() {
    SettingsStore& store = m_given.store;
    MainQueue& queue = m_given.mainQueue;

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

    // The user dictionary, and the move of the former JSON dictionary into it.
    const auto configFolder = AppLaunch::configFolderInUse();
    m_dictionary = std::make_unique<DictionaryStore>(configFolder / "dictionary");
    const auto migration = DictionaryStore::migrateLegacy(m_dictionary->file(), configFolder / "dictionary.json");
    switch (migration.kind) {
    case DictionaryMigrationOutcome::Kind::nothingToConvert: m_dictionary->createIfMissing(); break;
    case DictionaryMigrationOutcome::Kind::notConverted: break;
    case DictionaryMigrationOutcome::Kind::converted:
        if (migration.examples.empty()) break;
        if (store.current().dictionary.examples.empty()) {
            Settings settings = store.current();
            settings.dictionary.examples = migration.examples;
            store.save(settings);
        } else {
            Log::info("dictionary: settings.json already has example sentences; kept those");
        }
        break;
    }

    m_latencyLog = std::make_unique<LatencyLog>();

    // The transcript processors: the dictionary's replacements, then Codex clean-up.
    std::vector<std::shared_ptr<TranscriptProcessor>> processors{
        std::make_shared<DictionaryProcessor>(*m_dictionary),
        std::make_shared<CodexCleanupProcessor>(store, EngineHost::current(queue))};

    // Text delivery into the focused application.
    // This program's own windows take dictated text as any other's do: their focus is read in
    // the process, and the name shown is its desktop entry's (else the application's own).
    const std::string language = interfaceLanguage();
    const std::string ownName =
        DesktopEntryNames(DesktopEntryNames::sessionFolders(), language)
            .nameOf({QGuiApplication::desktopFileName().toStdString()})
            .value_or(QGuiApplication::applicationName().toStdString());
    // The focus is followed from now on, so that it is known at a key press however large or
    // deep the window; a password field that takes it while the key is held is known as it happens.
    m_focusWatch = std::make_unique<AtspiFocusWatch>(
        [this] { return m_controller && m_controller->watchesFocus(); },
        [this](bool passwordField) { m_controller->focusMoved(passwordField); });
    m_accessibility = std::make_unique<AtspiAccessibility>(AtspiAccessibility::Options{
        .thisProcess = AtspiAccessibility::ThisProcess{.focusedElement = ownFocusedElement, .name = ownName},
        .language = language,
        .focusWatch = m_focusWatch.get()});
    m_pasteboard = std::make_unique<QtPasteboard>();
    m_synthesis = std::make_unique<X11KeyboardSynthesis>(*m_injectionGuard);
    m_pasteboardSession = std::make_unique<PasteboardSession>(*m_pasteboard, *m_synthesis, queue);
    m_injector = std::make_unique<TextInjector>(m_given.options.injectMode, *m_pasteboardSession, *m_synthesis);
    m_sessionEvents = std::make_unique<DBusSessionEvents>();
    m_delivery = std::make_unique<TextDelivery>(
        *m_injector,
        [this] { return m_given.store.current().dictation.whenNothingFocused; },
        [this] { return FocusSnapshot::capture(*m_accessibility, m_given.clock); },
        [this] { return SessionWatcher::isScreenLocked(*m_sessionEvents); });

    startDictationHistory();
    startIndicators();
    std::vector<DictationObserver*> observers;
    // The pill hears of each step first, before the log times it.
    if (m_dictationIndicator) observers.push_back(m_dictationIndicator.get());
    observers.push_back(m_latencyLog.get());
    m_keepAwake = std::make_unique<DBusIdleInhibitor>(localized("Dictating"));
    m_controller = std::make_unique<DictationController>(
        *m_capture, m_modelSwitcher->transcriber(), processors, observers,
        m_given.options.dumpWav, *m_delivery, m_keeper.get(), [this] { return dictationContext(); },
        DictationController::Services{
            .mainQueue = queue,
            .clock = m_given.clock,
            .inputs = *m_inputs,
            .focus = [this] { return FocusSnapshot::capture(*m_accessibility, m_given.clock); },
            .applicationName = [this](pid_t pid) { return m_accessibility->applicationName(pid); },
            .requestAccess = [this] { return !m_recording || m_recording->access().requestAccess(); },
            .allowsCapture = [this] { return !m_recording || m_recording->access().allowsCapture(); },
            .isApp = AppLaunch::isApp(),
            // Told as a recording's fallback is told, once per device.
            .announceFallback =
                [this](const MicrophoneChoice::Pick& pick) {
                    if (m_recording) m_recording->controller().alerts().microphoneFallback(pick);
                },
            .keepAwake = [this] { return m_keepAwake->hold(); },
        });
    auto switcherDictation = std::make_shared<SwitcherDictation>(*m_controller);
    m_modelSwitcher->controller = switcherDictation;
    m_switcherDictation = switcherDictation;
    m_controller->finishHandsFree = [this] { m_monitor->endHandsFree(); };
    if (m_dictationIndicator) m_dictationIndicator->onStopHandsFree = [this] { m_monitor->endHandsFree(); };
    m_capture->onRouteChanged = [this] {
        m_given.mainQueue.post([this] { m_controller->interrupt(SaveReason::deviceLost); });
    };

    // Sleep, screen lock and user switches end a dictation as a saved one.
    m_sessionWatcher = std::make_unique<SessionWatcher>(*m_sessionEvents, queue, [this](SessionWatcher::Event event) {
        Log::info(std::string("session: ") + sessionEventName(event));
        m_controller->interrupt(saveReasonOf(event));
    });

    // What a crash or a failed transcription left in the spool becomes voice notes, once the
    // launch passes over the history and the notes are done.
    if (!m_leftovers.empty()) {
        Log::info("recovery: " + std::to_string(m_leftovers.size()) + " dictation(s) left on disk");
        recoverSpooledDictations(
            {.files = std::move(m_leftovers),
             .transcriber = m_modelSwitcher->transcriber(),
             .processors = processors,
             .keeper = *m_keeper,
             .context = dictationContext(),
             .clock = m_given.clock},
            [this](int saved) {
                if (saved > 0) refreshRecentDictations();
            });
        m_leftovers.clear();
    }
}

void DaemonStartup::refreshRecentDictations() {
    std::vector<MenuBarState::Dictation> recent;
    for (const auto& entry : m_history->entries(std::chrono::system_clock::now())) {
        if (recent.size() == 3) break;
        recent.push_back({.id = entry.id,
                          .date = entry.date,
                          // An entry kept without its words says so.
                          .text = shownDictationText(entry),
                          .secureField = entry.reason == SaveReason::secureField});
    }
    m_menuBar->setDictations(std::move(recent));
}

bool DaemonStartup::copyDictation(const std::string& id) {
    for (const auto& entry : m_history->entries(std::chrono::system_clock::now())) {
        if (entry.id != id) continue;
        // A password field's words are kept in their note only.
        if (entry.reason == SaveReason::secureField && entry.noteID && m_keeper)
            return m_keeper->notes().copyText(*entry.noteID, *m_pasteboard);
        std::vector<PasteboardMarker> markers;
        if (entry.reason == SaveReason::secureField) markers.push_back(PasteboardMarker::concealed);
        m_pasteboard->write(entry.text, markers);
        return true;
    }
    // The pill names a dictation saved as a voice note by the note's own id.
    return m_keeper && m_keeper->notes().copyText(id, *m_pasteboard);
}

void DaemonStartup::startIndicators() {
    m_indicatorSurfaces = std::make_unique<QtIndicatorSurfaces>();
    if (m_given.options.noOverlay) return;
    m_indicatorDefaults = std::make_unique<UserDefaults>(AppLaunch::configFolderInUse() / UserDefaults::fileName);
    m_dictationIndicator = std::make_unique<RecordingIndicator>(
        RecordingIndicator::Placement::dictation, false,
        RecordingIndicator::Environment{.mainQueue = m_given.mainQueue,
                                        .clock = m_given.clock,
                                        .defaults = *m_indicatorDefaults,
                                        .surfaces = m_indicatorSurfaces->surfaces()});
    m_dictationIndicator->setHotkey(triggerOf(m_given.options, m_given.store.current()).displayName());
    // A saved dictation is copied from the history or from its voice note; a voice note opens
    // as the recording it is.
    m_dictationIndicator->onCopyNote = [this](const std::string& id) { return copyDictation(id); };
    m_dictationIndicator->onShowNote = [this](const std::string& id) { m_openRecording(id, std::nullopt, false); };
    // The silent-microphone pill's way out: dictation follows the desktop's default input again.
    m_dictationIndicator->onUseSystemDefault = [this] {
        Log::info("microphone: System Default, from the pill");
        Settings settings = m_given.store.current();
        settings.recording.microphoneID.reset();
        m_given.store.save(settings);
    };
    m_capture->onTaggedLevel = [this](int token, float level) { m_dictationIndicator->dictationLevel(level, token); };
}

void DaemonStartup::startDictationHistory() {
    SettingsStore& store = m_given.store;
    const auto support = folderOf(Folder::appSupport);
    m_history = std::make_unique<DictationHistory>(support / "dictations.json", support / "dictation-audio",
                                                   [&store] { return store.current().dictation.history; });

    // The menu bar shows the newest three and copies one on request; words meant for a
    // password field are copied concealed, kept out of clipboard histories.
    m_history->onChange = [this] {
        refreshRecentDictations();
        if (m_recording) m_recording->controller().window().model.reloadDictations();
    };
    m_dictationAudioRemovedConnection = m_dictationAudioRemoved.connect([this] {
        refreshRecentDictations();
        m_slots.refreshRecordings();
    });
    m_menuBar->onCopyDictation = [this](const std::string& id) { copyDictation(id); };

    // The launch passes: audio a crash left unnamed, the retention, unfinished voice notes and
    // their staged audio, then unfinished encodings.
    const DictationSettings settings = store.current().dictation;
    m_history->nameUnnamedAudio(settings.keepDictationAudio);
    if (settings.history == HistoryRetention::off)
        m_history->eraseAll();
    else
        m_history->prune(std::chrono::system_clock::now());
    const VoiceNotes notes{RecordingLibrary{folderOf(Folder::recordings)}};
    notes.recoverUnfinished(m_listing->withUnfinished());
    m_listing->caughtUp();
    notes.settleStagedAudio(&m_listing->records(), true, settings.keepVoiceNoteAudio, std::chrono::system_clock::now());
    m_history->removeEncodingLeftovers();
    refreshRecentDictations();
    UserDefaults defaults(AppLaunch::configFolderInUse() / UserDefaults::fileName);
    KeptAudioCleanup{.notes = notes,
                     .history = *m_history,
                     .pendingFile = support / "audio-cleanup-pending.json",
                     .defaults = defaults,
                     .removed = [this] { m_dictationAudioRemoved.emit(); }}
        .retryPending();

    // Encodings run one at a time on a queue of their own, away from the next dictation.
    m_encodingQueue = std::make_unique<SerialQueue>("dictation audio");
    m_encodingQueue->post(lowerCurrentThreadPriority);
    m_historyWrites = std::make_unique<SerialQueue>("dictation history");
    m_keeper = std::make_unique<DictationKeeper>(DictationKeeper::Services{
        .history = *m_history,
        .notes = notes,
        .settings = [&store] { return store.current().dictation; },
        .pasteboard = *m_pasteboard,
        .mainQueue = m_given.mainQueue,
        .background = [this](std::function<void()> task) { m_encodingQueue->post(std::move(task)); },
        .historyWrites = [this](std::function<void()> task) { m_historyWrites->post(std::move(task)); },
        .encode =
            [this](const std::vector<float>& samples, const std::filesystem::path& file) {
                return encodeDictationAudio(m_captureStack->writers(), samples, file);
            },
    });
    m_keeper->onVoiceNote = [this](const RecordingInfo&) { m_slots.refreshRecordings(); };

    // The history also ages while the program runs.
    m_historyPrune = m_given.mainQueue.every(std::chrono::hours(1),
                                             [this] { m_history->prune(std::chrono::system_clock::now()); });
}

void DaemonStartup::startRecording() {
    m_recording = std::make_unique<RecordingStack>(RecordingStack::Given{
        .mainQueue = m_given.mainQueue,
        .clock = m_given.clock,
        .store = m_given.store,
        .capture = *m_captureStack,
        .inputs = *m_inputs,
        .alerts = m_given.alerts,
        .shortcuts = *m_shortcuts,
        .updateStatus = *m_updateStatus,
        .menuBar = *m_menuBar,
        .engine = m_given.engine,
        .hub = m_given.hub,
        .transcriber = [this] { return m_modelSwitcher->transcriber(); },
        .context = [this] { return dictationContext(); },
        .relaunch = [this] { AppLaunch::relaunch([this] { requestTerminate(); }); },
        .installUpdate =
            [this] {
                if (m_updater) m_updater->installReady(false);
            },
        .accessHooks = accessHooks(),
        .indicatorSurfaces = &m_indicatorSurfaces->surfaces(),
        .startListing = m_listing,
        .modelStatus = m_loadStatus.get(),
    });
    RecordingController& controller = m_recording->controller();
    // The recordings window lists the dictation history beside the voice notes.
    controller.window().model.dictationHistory = m_history.get();
    controller.window().model.attachDictationHistory();
    m_settings = std::make_unique<SettingsWindowHost>(m_given.store, m_recording->account(), m_given.alerts,
                                                      &m_recording->access(), m_recording->shortcutStatus(),
                                                      *m_shortcuts,
                                                      SettingsDictationHooks{
                                                          .loading = m_loadStatus.get(),
                                                          .audioRemoved = [this] { m_dictationAudioRemoved.emit(); }});
    // The dictation key rests while a shortcut is being recorded, and the settings show when
    // another program holds its combination.
    m_recording->shortcutStatus().onCapturingChange = [this](bool capturing) { m_monitor->setPaused(capturing); };
    m_monitor->onComboTaken = [this](bool taken) {
        if (taken) Log::warning("hotkey: another program holds the dictation key combination; pick another");
        ShortcutStatus& status = m_recording->shortcutStatus();
        status.dictateTaken = taken;
        status.publish();
    };
    SettingsWindow& settingsWindow = m_settings->window();
    controller.onOpenSettings = [&settingsWindow] { settingsWindow.show(); };
    controller.onOpenCalendars = [&settingsWindow] { settingsWindow.show(SettingsTab::calendars); };
    controller.onOpenRecordingSettings = [&settingsWindow] { settingsWindow.show(SettingsTab::recording); };
    controller.onOpenIntegrations = [&settingsWindow] { settingsWindow.show(SettingsTab::integrations); };
    controller.isDictating = [this] { return m_controller->state() != DictationController::State::idle; };
    controller.beforeQuit = [this](std::function<void()> done) { m_quit->beforeQuit(std::move(done)); };

    m_toggleRecording.fill([&controller] { controller.toggle("menu"); });
    m_recordingCommands.fill([&controller](RecordingURLHandler::Command command, RecordingURLHandler::Origin origin) {
        controller.handleURLCommand(command, origin);
    });
    m_openRecording.fill([&controller](std::optional<std::string> id, std::optional<double> time, bool team) {
        if (controller.urlHandler().onOpen) controller.urlHandler().onOpen(std::move(id), time, team);
    });
    m_openJoinLink.fill([&controller](const std::string& url) {
        if (controller.urlHandler().onJoin) controller.urlHandler().onJoin(url);
    });

    // The late-bound slots of the handlers made before the controller.
    m_slots.recordingSettingsChanged.fill(
        [&controller](const RecordingSettings& settings) { controller.settingsDidChange(settings); });
    m_slots.shortcutsChanged.fill([&controller](const ShortcutSettings& shortcuts) {
        controller.registerShortcuts(shortcuts.record, shortcuts.recordAudio);
    });
    m_slots.refreshRecordings.fill([&controller] { controller.refreshRecordings(); });
    m_slots.teamSettingsChanged.fill([&controller](const TeamSettings& old, const TeamSettings& updated) {
        controller.teamSettingsDidChange(old, updated);
    });
    m_slots.confirmQuit.fill([this, &controller] {
        switch (controller.confirmQuit([this] {
            if (m_terminatePending) QCoreApplication::quit();
        })) {
        case RecordingController::QuitReply::now: return TerminateReply::now;
        case RecordingController::QuitReply::later: return TerminateReply::later;
        case RecordingController::QuitReply::cancel: return TerminateReply::cancel;
        }
        return TerminateReply::now;
    });
    m_slots.settleRecording.fill([this, &controller](QuitFlow::Done done) {
        QuitFlow::settleRecording(
            m_given.mainQueue,
            [&controller] {
                switch (controller.state()) {
                case RecordingController::State::idle: return QuitFlow::RecordingPhase::idle;
                case RecordingController::State::starting: return QuitFlow::RecordingPhase::starting;
                case RecordingController::State::recording: return QuitFlow::RecordingPhase::recording;
                case RecordingController::State::stopping: return QuitFlow::RecordingPhase::stopping;
                }
                return QuitFlow::RecordingPhase::idle;
            },
            [&controller](QuitFlow::Done stopped) { controller.stop(StopReason::quitting(), std::move(stopped)); },
            std::move(done));
    });
    // A sign-out ends the recording as a quit does: saved, without opening the window.
    m_slots.endRecordingForSignOut.fill(
        [&controller](QuitFlow::Done done) { controller.accessEnded(std::move(done)); });
    m_slots.accessChanged.fill([&controller] { controller.accessReturned(); });
}

void DaemonStartup::startOnboarding() {
    OnboardingWindow::install({
        .store = m_given.store,
        .account = m_recording->account(),
        .menuBar = *m_menuBar,
        .allowsCapture = [this] { return m_recording->access().allowsCapture(); },
        .permissions =
            [this] {
                const auto display = m_given.facilities.display();
                // PulseAudio lets every program of the user record and X11 lets it read the screen,
                // so the microphone is ready when the sound server has one.
                return OnboardingPermissions{.accessibility = display.reachable && display.xinput2 && display.xtest,
                                             .microphone = !m_inputs->microphones().empty(),
                                             .screenRecording = true};
            },
        .openSoundSettings = [] { Permissions::perform(Permissions::Step::openMicrophoneSettings); },
        .opensAtLogin = [] { return LoginItem::isEnabled(); },
        .setOpensAtLogin = [](bool on) { LoginItem::setEnabled(on); },
        .shortcutStatus = &m_recording->shortcutStatus(),
        .trialGrab = SettingsWindowHost::trialGrab(*m_shortcuts),
        .modelStatus = m_loadStatus.get(),
    });
    OnboardingWindow::showIfNeeded(m_given.store, *m_menuBar);
}

AccountAccessHooks DaemonStartup::accessHooks() {
    return {
        .refreshMenuBar =
            [this] {
                m_menuBar->rebuildMenu();
                m_menuBar->refresh();
            },
        .closeWindowsExceptOnboarding =
            [] {
                if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && window != OnboardingWindow::window()) window->close();
            },
        .showOnboarding = [] { OnboardingWindow::show(); },
        .presentOnboarding =
            [] {
                if (OnboardingWindow::isVisible()) OnboardingWindow::present();
            },
        .closeOnboarding = [] { OnboardingWindow::close(); },
        .openApp = [this] { m_menuBar->perform(MenuAction(MenuAction::Kind::openApp)); },
        .onboardingCompleted = [this] { return m_given.store.current().onboarding.completed; },
        // Keyboard access as the dictation key needs it; PulseAudio always grants the microphone.
        .permissionsInPlace =
            [this] {
                const auto display = m_given.facilities.display();
                return display.reachable && display.xinput2 && display.xtest;
            },
    };
}

void DaemonStartup::startURLs() {
    // The URL schemes. Links from outside may open only recordings the library lists.
    m_urlHandler = std::make_unique<RecordingURLHandler>(
        [this](RecordingURLHandler::Command command, RecordingURLHandler::Origin origin) {
            recordingCommand(command, origin);
        });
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
        // A team link goes on to the recordings window, which opens it only once the refreshed
        // team list holds it.
        if (team) return true;
        try {
            return RecordingLibrary{folderOf(Folder::recordings)}.load(id).has_value();
        } catch (const std::exception&) {
            return false;
        }
    };
    // Posted, so that the alert's own event loop does not run inside the routing.
    m_urlHandler->onRefusedLink = [this](const RecordingURLHandler::Refusal& refusal) {
        m_given.mainQueue.post([this, refusal] {
            m_given.alerts.present({.title = refusal.title, .text = refusal.text, .buttons = {localized("OK")}});
        });
    };
    m_urlHandler->isSignInPending = [this] { return m_recording->account().isSignInPending(); };
    m_urlHandler->onSignInCallback = [this](const std::string& url) { m_recording->account().handleCallback(url); };
    m_urlHandler->onInstallUpdate = [this] {
        if (m_updater) m_updater->installReady(true);
    };
}

void DaemonStartup::startQuitAndSettings() {
    SettingsStore& store = m_given.store;
    MainQueue& queue = m_given.mainQueue;

    // The application's delegate and the quit handler.
    m_dock = std::make_unique<DockController>(store, AppLaunch::isApp());
    m_quit = std::make_unique<QuitFlow>(
        queue, m_slots,
        QuitFlow::Dictation{
            .isIdle = [this] { return m_controller->state() == DictationController::State::idle; },
            .finishForQuit = [this](std::chrono::seconds limit,
                                    QuitFlow::Done done) { m_controller->finishForQuit(limit, std::move(done)); },
            .interruptForSignOut = [this] { m_controller->interrupt(SaveReason::screenLocked); },
            .isEncoding = [this] { return m_keeper->isEncoding(); },
            .waitForEncoding = [this](QuitFlow::Done done) { m_keeper->waitForEncoding(std::move(done)); },
        },
        QuitFlow::Application{
            .stopHotkeyMonitor = [this] { m_monitor->stop(); },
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
        .hotkeyOption = m_given.options.hotkey,
        .triggerNames =
            [](const HotkeySettings& section) {
                const DictationTrigger trigger = section.trigger();
                return SettingsChangeHandler::TriggerNames{trigger.logName(), trigger.displayName()};
            },
        .applyTrigger =
            [this](const HotkeySettings& section) {
                m_monitor->setTrigger(section.trigger());
                m_menuBar->setHotkey(section.trigger());
                if (m_dictationIndicator) m_dictationIndicator->setHotkey(section.trigger().displayName());
            },
        .setHandsFree =
            [this](bool handsFree) {
                m_monitor->setAllowsHandsFree(handsFree);
                m_menuBar->update([&](MenuBarState& state) { state.handsFree = handsFree; });
            },
        .selectModel = [this](const std::optional<std::string>& id) { m_modelSwitcher->select(id); },
        .setPreferredMicrophone = [this](const std::optional<std::string>& id) { m_inputs->setPreferredUID(id); },
        .applyRetention =
            [this](HistoryRetention retention) {
                if (retention == HistoryRetention::off)
                    m_history->eraseAll();
                else
                    m_history->prune(std::chrono::system_clock::now());
            },
        .applyDock = [this](bool show) { m_dock->apply(show); },
        .recordingSlots = m_slots,
    }));
    m_fileWatcher = std::make_unique<InotifyFileWatcher>(queue);
    store.startWatching(*m_fileWatcher, queue);
}

void DaemonStartup::installDictationKey() {
    try {
        m_monitor->install([this](HotkeyEvent event) {
            // Until the model is ready a press records nothing: the pill says what is under way.
            if (!m_warmup->isWarm()) {
                if (event == HotkeyEvent::pressed) showModelNotReady();
                return;
            }
            switch (event) {
            case HotkeyEvent::armed: m_controller->arm(); break;
            case HotkeyEvent::pressed: m_controller->press(); break;
            case HotkeyEvent::released: m_controller->release(); break;
            case HotkeyEvent::cancelled: m_controller->cancel(); break;
            case HotkeyEvent::locked: m_controller->lock(); break;
            }
        });
    } catch (...) {
        throw StartupFailure::hotkeyUnavailable(std::current_exception());
    }
    m_keyInstalled = true;
    dictationKeyReady();
}

// Dictation works once both the key is watched and the model is warm, in either order.
void DaemonStartup::dictationKeyReady() {
    if (!m_keyInstalled || !m_warmup->isWarm()) return;
    setHotkeyHealth(HotkeyHealth::ok);
    Log::info("listening on " + m_monitor->trigger().displayName() + " hold");
}

void DaemonStartup::showModelNotReady() {
    // Before the first attempt (it waits for the account's access) nothing has reported yet.
    const auto& shown = m_loadStatus->current();
    const std::string text =
        shown ? shown->sentence()
              : ModelLoadStatus::State{m_given.model.id, ModelLoadStatus::Phase::loading(), m_given.model.displayName}
                    .sentence();
    Log::info("dictation: not ready: " + text);
    if (!m_dictationIndicator) return;
    // Show opens the model's row in Settings, which gives the whole reason and Try Again.
    const ModelLoadStatus::State state =
        shown ? *shown
              : ModelLoadStatus::State{m_given.model.id, ModelLoadStatus::Phase::loading(), m_given.model.displayName};
    m_dictationIndicator->showModelNotReady(state, [this] {
        if (m_settings) m_settings->window().show(SettingsTab::dictation);
    });
}

void DaemonStartup::startWarmup() {
    m_accessibilityWait = std::make_unique<AccessibilityWait>(
        m_given.mainQueue,
        AccessibilityWait::Steps{
            .isTrusted =
                [this] {
                    const auto display = m_given.facilities.display();
                    return display.reachable && display.xinput2 && display.xtest;
                },
            .install = [this] { installDictationKey(); },
            .onMissing = [this] { setHotkeyHealth(HotkeyHealth::accessibilityMissing); },
            .onTapDisabled = [this] { setHotkeyHealth(HotkeyHealth::tapDisabled); },
        });
    m_warmup = std::make_unique<ModelWarmup>(
        m_given.mainQueue, ModelWarmup::Steps{
                               .hasAccess = [this] { return m_recording->access().allowsCapture(); },
                               .warmUp = [this](Completion<void> done) { warmUpModel(std::move(done)); },
                               .onLoading = [this] { setHotkeyHealth(HotkeyHealth::modelLoading); },
                               .onFailed = [this] { setHotkeyHealth(HotkeyHealth::modelFailed); },
                               .onTapDisabled = [this] { setHotkeyHealth(HotkeyHealth::tapDisabled); },
                               .whenWarm = [this] { dictationKeyReady(); },
                           });
    // A load that another part of the program made (a recording's transcript, once the file was
    // put in place by hand) ends the wait for the next attempt: that attempt finds the model
    // loaded, and every place that said it could not be loaded is cleared with it.
    m_given.transcriber->whenLoaded([this, alive = std::weak_ptr(m_loadNotices)] {
        if (alive.expired() || !m_warmup || m_warmup->isWarm()) return;
        m_warmup->retryNow();
    });
    // The key is watched from the start, so that a press while the model is fetched or after
    // it failed says why nothing records.
    try {
        m_accessibilityWait->run();
    } catch (const StartupFailure& failure) {
        Log::info(failure.message());
        setHotkeyHealth(HotkeyHealth::tapDisabled);
    }
    m_warmup->start();
}

// One attempt of the warm-up, its download and its outcome shown where the user looks (the
// settings, the first-run and recordings windows) while no change of model is under way, and
// its failure kept for `tovrin doctor`.
void DaemonStartup::warmUpModel(Completion<void> done) {
    const TranscriptionModel model = m_given.model;
    const auto show = [this, model](std::optional<ModelLoadStatus::Phase> phase) {
        const auto& current = m_loadStatus->current();
        if (current && current->modelID != model.id) return; // the settings are changing the model
        if (!phase) return m_loadStatus->setCurrent(std::nullopt);
        m_loadStatus->setCurrent(ModelLoadStatus::State{model.id, *phase, model.displayName});
    };
    show(WhisperTranscriber::isCached(model) ? ModelLoadStatus::Phase::loading() : ModelLoadStatus::Phase::downloading());
    m_loadStatus->retry = nullptr;
    auto progress = [this, show](double fraction) {
        // From the download's thread.
        m_given.mainQueue.post([show, fraction] {
            show(fraction < 1 ? ModelLoadStatus::Phase::downloading(fraction) : ModelLoadStatus::Phase::loading());
        });
    };
    m_given.transcriber->warmUp(
        std::move(progress), [this, show, done = std::move(done)](Result<void> result) {
            const auto base = ModelStorage::downloadBase();
            if (result.ok()) {
                ModelStorage::clearFailure(base);
                show(std::nullopt);
            } else {
                const std::string reason = describeError(result.error());
                ModelStorage::recordFailure(base, reason);
                // Before the failure shows, so that the windows that show it offer Try Again.
                m_loadStatus->retry = [this] { m_warmup->retryNow(); };
                show(ModelLoadStatus::Phase::failed(reason));
            }
            done(std::move(result));
        });
}

void DaemonStartup::routeURL(const std::string& url) {
    if (url == AppLaunch::reopenRequest) {
        reopen();
        return;
    }
    if (const auto chosen = AppLaunch::launcherActionURL(url)) {
        m_urlHandler->route(*chosen, RecordingURLHandler::Origin::launcher);
        return;
    }
    m_urlHandler->route(url);
}

namespace {

// A window the user works in, shown now; the floating pills, which never take the focus, are not.
bool isVisibleWorkWindow(const QWidget& window) {
    return window.isWindow() && window.isVisible() && !window.isMinimized() &&
           !window.testAttribute(Qt::WA_ShowWithoutActivating) && window.windowType() != Qt::ToolTip &&
           window.windowType() != Qt::Popup;
}

std::vector<QWidget*> visibleWorkWindows() {
    std::vector<QWidget*> windows;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (isVisibleWorkWindow(*window)) windows.push_back(window);
    return windows;
}

} // namespace

void DaemonStartup::perform(DockController::LaunchAction action) {
    switch (action) {
    case DockController::LaunchAction::none:
    // A tray application launched at login shows nothing of its own to hide.
    case DockController::LaunchAction::hide: return;
    case DockController::LaunchAction::openApp: m_menuBar->perform(MenuAction(MenuAction::Kind::openApp)); return;
    case DockController::LaunchAction::settings: m_menuBar->perform(MenuAction(MenuAction::Kind::settings)); return;
    }
}

void DaemonStartup::applyLaunchRule() {
    const auto& launch = AppLaunch::launchArguments();
    perform(DockController::launchAction(AppLaunch::isApp(), launch.atLogin, launch.url.has_value(),
                                         !visibleWorkWindows().empty(), bool(m_menuBar->onOpenRecordings)));
}

void DaemonStartup::reopen() {
    const auto windows = visibleWorkWindows();
    Log::info("launch: re-opened with " + std::to_string(windows.size()) + " window(s) showing");
    // The desktop brings a re-opened application's windows forward; here the program does.
    for (QWidget* window : windows) {
        window->raise();
        window->activateWindow();
    }
    perform(DockController::reopenAction(!windows.empty(), bool(m_menuBar->onOpenRecordings)));
}

void DaemonStartup::recordingCommand(RecordingURLHandler::Command command, RecordingURLHandler::Origin origin) {
    if (!m_recordingCommands.isFilled()) {
        Log::info("recording: " + std::string(rawValue(command)) +
                  " ignored; the recording controller is not part of this build");
        return;
    }
    m_recordingCommands(command, origin);
}

void DaemonStartup::requestTerminate() {
    if (!m_dock) {
        QCoreApplication::quit();
        return;
    }
    switch (m_dock->applicationShouldTerminate()) {
    case TerminateReply::now: QCoreApplication::quit(); return;
    case TerminateReply::later: m_terminatePending = true; return;
    case TerminateReply::cancel: return;
    }
}

} // namespace tovrin
