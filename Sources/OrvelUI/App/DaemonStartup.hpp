#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Account/AccountAccess.hpp"
#include "OrvelCore/App/DaemonOptions.hpp"
#include "OrvelCore/App/DockController.hpp"
#include "OrvelCore/App/DaemonSlots.hpp"
#include "OrvelCore/App/RecordingURLHandler.hpp"
#include "OrvelCore/Dictation/HotkeyHealth.hpp"
#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/DesktopFacilities.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin {

class AccessibilityWait;
class AtspiAccessibility;
class AtspiFocusWatch;
class AudioCapture;
class DBusIdleInhibitor;
class DBusSessionEvents;
class DictationController;
class DictionaryStore;
class HotkeyMonitor;
class InputDevice;
class LatencyLog;
class LibraryListing;
class QtIndicatorSurfaces;
class RecordingIndicator;
class UserDefaults;
class LinuxCaptureStack;
class MainMenu;
class MenuBarController;
class MicrophoneWatch;
class RecordingStack;
class SettingsWindowHost;
class PasteboardSession;
class QtPasteboard;
class SessionWatcher;
class DictationHistory;
class DictationKeeper;
class SerialQueue;
class TextDelivery;
class TextInjector;
class TranscriptProcessor;
class X11GlobalShortcuts;
class X11InjectionGuard;
class X11KeyboardSynthesis;
class X11KeyEventSource;
class FileWatcher;
class ModelLoadStatus;
class ModelSwitcher;
class ModelWarmup;
class QuitFlow;
class SettingsChangeHandler;
class SignalPipe;
class TrayIcon;
class Updater;
class UpdateStatus;

// The spine of the application: makes every long-lived part in a fixed order, wires each
// one's callbacks to the others, installs the settings observer, the timers and the signal
// handlers, starts the model warm-up, writes the banner and runs the event loop. Parts that a
// later build adds are reached through late-bound slots, so handlers made before them find
// them once they exist. Everything made here lives until the loop ends. Main thread only.
class DaemonStartup {
public:
    struct Given {
        DaemonOptions options;
        SettingsStore& store;
        std::shared_ptr<WhisperTranscriber> transcriber;
        TranscriptionModel model;
        MainQueue& mainQueue;
        Clock& clock;
        SpeechEngine& engine;
        std::shared_ptr<const ModelHubClient> hub;
        AlertPresenter& alerts;
        DesktopFacilities& facilities;
    };

    explicit DaemonStartup(Given given);
    ~DaemonStartup();
    DaemonStartup(const DaemonStartup&) = delete;
    DaemonStartup& operator=(const DaemonStartup&) = delete;

    // The start-up sequence, then the event loop; returns its exit status.
    int run();

private:
    void start();
    void startDictationKey();
    void startMenuBar();
    void setHotkeyHealth(HotkeyHealth health);
    void startCapture();
    void startUpdates();
    void startDictation();
    void startDictationHistory();
    void startIndicators();
    // Copies the saved dictation `id` to the clipboard; false when the history has none.
    bool copyDictation(const std::string& id);
    void refreshRecentDictations();
    void startRecording();
    AccountAccessHooks accessHooks();
    // The first-run window, shown at start-up when the walkthrough or a permission is missing.
    void startOnboarding();
    void startURLs();
    void startQuitAndSettings();
    void startWarmup();
    void warmUpModel(Completion<void> done);
    void installDictationKey();
    void dictationKeyReady();
    void showModelNotReady();
    TranscriptionContext dictationContext();
    void routeURL(const std::string& url);
    // What a launch, and a later launch handing over its re-open request, open.
    void applyLaunchRule();
    void sendFeedback();
    void reopen();
    void perform(DockController::LaunchAction action);
    void recordingCommand(RecordingURLHandler::Command command, RecordingURLHandler::Origin origin);
    void requestTerminate();

    Given m_given;
    DaemonSlots m_slots;
    // The library, read once while the start-up goes on; let go once the launch is done.
    std::shared_ptr<LibraryListing> m_listing;
    // The recording controller's handling of the recording commands; empty in this build.
    LateBound<void(RecordingURLHandler::Command, RecordingURLHandler::Origin)> m_recordingCommands;
    LateBound<void(std::optional<std::string>, std::optional<double>, bool)> m_openRecording;
    LateBound<void(const std::string&)> m_openJoinLink;
    LateBound<void()> m_toggleRecording;

    // The dictation key (X11 keyboard watching) and the text it delivers.
    std::unique_ptr<X11InjectionGuard> m_injectionGuard;
    std::unique_ptr<X11KeyEventSource> m_keys;
    std::unique_ptr<X11GlobalShortcuts> m_shortcuts;
    std::unique_ptr<HotkeyMonitor> m_monitor;
    std::unique_ptr<LinuxCaptureStack> m_captureStack;
    std::unique_ptr<InputDevice> m_inputs;
    std::unique_ptr<AudioCapture> m_capture;
    std::vector<std::filesystem::path> m_leftovers;
    std::unique_ptr<DBusSessionEvents> m_sessionEvents;
    std::unique_ptr<SessionWatcher> m_sessionWatcher;
    std::unique_ptr<UpdateStatus> m_updateStatus;
    std::unique_ptr<Updater> m_updater;
    // The menu bar is made before the account's gate, which it asks through this once it exists.
    class LateAppAccess final : public AppAccess {
    public:
        AppAccess* target = nullptr;
        bool allowsCapture() const override { return !target || target->allowsCapture(); }
        bool requestAccess() override { return !target || target->requestAccess(); }
        std::optional<std::string> userEmail() const override {
            return target ? target->userEmail() : std::nullopt;
        }
        void install(std::function<void(std::function<void()>)>, std::function<void()>) override {}
    };
    LateAppAccess m_menuAccess;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<ModelLoadStatus> m_loadStatus;
    std::unique_ptr<ModelSwitcher> m_modelSwitcher;
    std::unique_ptr<DictionaryStore> m_dictionary;
    std::unique_ptr<LatencyLog> m_latencyLog;
    // The floating pills: their shared surfaces, and the dictation pill unless --no-overlay.
    std::unique_ptr<QtIndicatorSurfaces> m_indicatorSurfaces;
    std::unique_ptr<UserDefaults> m_indicatorDefaults;
    std::unique_ptr<RecordingIndicator> m_dictationIndicator;
    // Follows the focus for as long as the daemon runs; the focus looks and the controller hear it.
    std::unique_ptr<AtspiFocusWatch> m_focusWatch;
    std::unique_ptr<AtspiAccessibility> m_accessibility;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<X11KeyboardSynthesis> m_synthesis;
    std::unique_ptr<PasteboardSession> m_pasteboardSession;
    std::unique_ptr<TextInjector> m_injector;
    std::unique_ptr<TextDelivery> m_delivery;
    std::unique_ptr<DictationHistory> m_history;
    std::unique_ptr<SerialQueue> m_encodingQueue;
    std::unique_ptr<SerialQueue> m_historyWrites; // after the history: goes first, its writes done
    std::unique_ptr<DictationKeeper> m_keeper;
    MainQueue::TimerID m_historyPrune = 0;
    // Kept dictation audio was removed: what lists dictations refreshes.
    Signal<> m_dictationAudioRemoved;
    Connection m_dictationAudioRemovedConnection;
    // The screen stays on while a dictation records (made before the controller, which holds it).
    std::unique_ptr<DBusIdleInhibitor> m_keepAwake;
    std::unique_ptr<DictationController> m_controller;
    std::shared_ptr<void> m_switcherDictation; // the controller as the model switcher sees it
    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<RecordingStack> m_recording;
    std::unique_ptr<SettingsWindowHost> m_settings;
    std::unique_ptr<RecordingURLHandler> m_urlHandler;
    std::unique_ptr<DockController> m_dock;
    std::unique_ptr<QuitFlow> m_quit;
    std::unique_ptr<FileWatcher> m_fileWatcher;
    std::unique_ptr<ModelWarmup> m_warmup;
    // Held while this object lives, for the transcriber's load notices posted to the main queue.
    std::shared_ptr<bool> m_loadNotices = std::make_shared<bool>(true);
    std::unique_ptr<AccessibilityWait> m_accessibilityWait;
    bool m_keyInstalled = false;
    std::unique_ptr<SignalPipe> m_signals;
    std::unique_ptr<MicrophoneWatch> m_microphoneWatch; // last: goes before what it tells
    bool m_terminatePending = false;
};

} // namespace tovrin
