#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Recording/RecordingController.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/FakeAudioDevices.hpp"
#include "Support/FakeCapturePermissions.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakeRecorders.hpp"
#include "Support/FakeRecordingPipeline.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeMicrophoneUsers.hpp"
#include "Support/FakeScreenSource.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/FakeIndicatorPanel.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// A recording controller over fakes of every seam, on a virtual clock. The controller is made
// by `make()`, so a test can set the scene first (settings, library, taken shortcuts).
class ControllerFixture : public ::testing::Test {
protected:
    using State = RecordingController::State;

    ControllerFixture();
    ~ControllerFixture() override;

    RecordingController& make();
    RecordingController& controller() { return *m_controller; }

    // Changes the settings file and the store.
    void changeSettings(const std::function<void(Settings&)>& change);

    // Turns the main queue until the controller reaches `state` (background work included).
    void runUntilState(State state);
    // Starts a screen (or audio) recording from the menu and waits until it runs.
    void startRecording(bool audioOnly = false);
    // Stops from the menu and waits until the controller is idle again.
    void stopRecording();

    // A record in the library, as a finished recording would leave it.
    RecordingInfo addRecording(const std::string& id, RecordingInfo::Kind kind = RecordingInfo::Kind::screen,
                               Date created = std::chrono::system_clock::now());

    std::filesystem::path markerFile() const { return home / ".local/share/tovrin/recording.state"; }
    bool logged(const std::string& line) const;
    int logCount(const std::string& line) const;

    LogCapture log;
    TemporaryFolder home;
    ManualMainQueue queue;
    SettingsStore settings;
    RecordingLibrary library;
    RecordingLive live;
    FakeRecordingPipeline pipeline;
    FakeTeamSync team;
    FakeRecorders recorders;
    FakeMediaProbe media;
    FakeScreenSource screens;
    FakeMicrophoneUsers microphoneUsers;
    FakeCapturePermissions permissions;
    FakeAudioDevices devices;
    InputDevice inputs;
    FakeAppAccess access;
    FakeAlertPresenter alerts;
    FakeNotifier notifier;
    RecordingNotifications notifications;
    FakeWorkspace workspace;
    FakePasteboard pasteboard;
    FakeShortcutRegistrar shortcuts;
    ShortcutStatus shortcutStatus;
    UpdateStatus updateStatus;
    FakeStatusItem statusItem;
    OpenAppAccess menuAccess;
    MenuBarController menuBar{{.mainQueue = queue, .clock = queue, .statusItem = statusItem, .access = menuAccess,
                               .updates = updateStatus}};
    UserDefaults defaults;
    FakeIndicatorSurfaces indicatorSurfaces;
    FakeEvidenceExporter evidence;
    FakeSourcePicker sourcePicker;
    bool isApp = true;
    bool didMigrate = false;
    int relaunches = 0;
    std::map<std::string, std::string> environment;

private:
    std::unique_ptr<RecordingController> m_controller;
};

} // namespace tovrin
