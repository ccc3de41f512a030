#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Account/AccountAccess.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/MenuBar/IndicatorPanel.hpp"
#include "OrvelCore/Platform/GlobalShortcuts.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin {

class LibraryListing;
class LinuxCaptureStack;
class MenuBarController;
class ModelLoadStatus;
class RecordingController;
class ShortcutStatus;
class UpdateStatus;

// What the recording controller works with on this desktop, made once by the daemon: the
// post-recording queue (transcription, speakers, notes by the engines, live work), the
// recorders over the capture stack, the media probe, notifications over D-Bus, the desktop's
// workspace, the recording shortcuts, user defaults, the meeting badges' pictures, and the
// stand-ins for the parts later builds add (team sharing, evidence cards); the one account
// store and its access gate.
// Main thread only.
class RecordingStack {
public:
    struct Given {
        MainQueue& mainQueue;
        Clock& clock;
        SettingsStore& store;
        LinuxCaptureStack& capture;
        InputDevice& inputs;
        AlertPresenter& alerts;
        GlobalShortcuts& shortcuts;
        UpdateStatus& updateStatus;
        MenuBarController& menuBar;
        SpeechEngine& engine;
        std::shared_ptr<const ModelHubClient> hub;
        // The dictation model's transcriber now (the model switcher's).
        std::function<std::shared_ptr<WhisperTranscriber>()> transcriber;
        std::function<TranscriptionContext()> context;
        std::function<void()> relaunch;
        // The recordings window's update row: installs the update that is ready.
        std::function<void()> installUpdate;
        // What the account's access gate does to the windows and the menu bar.
        AccountAccessHooks accessHooks;
        // The floating panels of the recording pill; none runs without one.
        IndicatorSurfaces* indicatorSurfaces = nullptr;
        // The library as the start-up read it, which the launch's lists are made from.
        std::weak_ptr<LibraryListing> startListing;
        // The dictation model's state, which the recordings window shows while it is not ready.
        ModelLoadStatus* modelStatus = nullptr;
    };

    explicit RecordingStack(Given given);
    ~RecordingStack();
    RecordingStack(const RecordingStack&) = delete;
    RecordingStack& operator=(const RecordingStack&) = delete;

    RecordingController& controller();
    // The application-wide account store (also `AccountStore::shared()`) and its gate.
    AccountStore& account();
    AccountAppAccess& access();
    // Which recording shortcuts another application holds, and whether one is being recorded.
    ShortcutStatus& shortcutStatus();

private:
    struct Parts;
    std::unique_ptr<Given> m_given;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tovrin
