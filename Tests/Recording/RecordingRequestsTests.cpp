#include <gtest/gtest.h>

#include "ControllerFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Command = RecordingURLHandler::Command;

class RecordingRequests : public ControllerFixture {
protected:
    AgendaMeeting meeting(std::optional<std::string> link) {
        return {"m1", "Weekly sync", queue.now(), queue.now() + 1h, "Work", std::move(link), std::nullopt};
    }
};

TEST_F(RecordingRequests, aToggleFromTheMenuWhileSignedOutShowsTheSignInAndSaysNothing) {
    access.allows = false;
    make();
    controller().toggle("menu");
    queue.runPending();
    EXPECT_EQ(access.signInShown, 1);
    EXPECT_FALSE(log.contains("recording: start requested"));
    EXPECT_EQ(controller().state(), State::idle);
}

TEST_F(RecordingRequests, aToggleWhileStartingIsLoggedAndIgnored) {
    recorders.holdStart = true;
    make();
    controller().toggle("menu");
    queue.runUntil([&] { return !recorders.files.empty(); });
    controller().toggle("menu");
    EXPECT_TRUE(logged("recording: stop requested from menu"));
    EXPECT_TRUE(logged("recording: toggle ignored, already starting"));
}

TEST_F(RecordingRequests, aPickWhileRecordingStopsThroughTheToggle) {
    make();
    startRecording();
    controller().pick("Home");
    runUntilState(State::idle);
    EXPECT_TRUE(logged("recording: pick requested from Home"));
    EXPECT_TRUE(logged("recording: stop requested from Home"));
    EXPECT_TRUE(log.contains("(by the user)"));
}

TEST_F(RecordingRequests, aPickWhileIdlePromptsThenRecordsThePickedSource) {
    make();
    controller().pick("menu");
    EXPECT_EQ(controller().indicator().model.mode(),
              IndicatorModel::Mode::instruction("Choose a window, an app or a screen to record"));
    EXPECT_EQ(sourcePicker.presented, std::vector<bool>{false});
    EXPECT_EQ(pipeline.prepared, std::vector<std::string>{"pick"});
    WindowInfo window{7, "notes.txt", {99, "gedit", "Text Editor"}, {0, 0, 400, 300}, true, 0};
    sourcePicker.choose({CaptureFilter::Style::window, std::nullopt, {window}, {}, {}, true});
    EXPECT_FALSE(controller().indicator().visible());
    runUntilState(State::recording);
    EXPECT_TRUE(logged("recording: starting Text Editor · mic true · system audio true"));
    EXPECT_EQ(controller().current()->source, std::optional<std::string>("Text Editor"));
}

TEST_F(RecordingRequests, anAudioRequestWhileRecordingStopsTheScreenRecording) {
    make();
    startRecording();
    controller().recordAudio("menu");
    runUntilState(State::idle);
    EXPECT_TRUE(logged("recording: audio requested from menu"));
    EXPECT_EQ(recorders.made, 1);
}

TEST_F(RecordingRequests, urlStopWhileIdleIsLoggedWithoutAskingTheAccount) {
    make();
    controller().handleURLCommand(Command::stop);
    EXPECT_TRUE(logged("recording: stop from URL ignored, idle"));
    EXPECT_EQ(access.requests, 0);
}

TEST_F(RecordingRequests, urlStartAsksFirstUnlessLinksStartWithoutAsking) {
    make();
    alerts.reply("Cancel", true);
    controller().handleURLCommand(Command::start);
    EXPECT_TRUE(logged("recording: start from URL declined"));
    EXPECT_FALSE(settings.current().recording.linksStartWithoutAsking) << "ticked with Cancel saves nothing";
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Start recording your screen?");
    EXPECT_EQ(alerts.shown[0].suppression, std::optional<std::string>("Don't ask again for links"));

    alerts.reply("Start Recording", true);
    controller().handleURLCommand(Command::start);
    EXPECT_TRUE(settings.current().recording.linksStartWithoutAsking);
    runUntilState(State::recording);
    EXPECT_TRUE(logged("recording: start requested from URL"));
    stopRecording();

    controller().handleURLCommand(Command::audio);
    EXPECT_EQ(alerts.shown.size(), 2u) << "no question once links start without asking";
    runUntilState(State::recording);
}

// A launcher action is the user's own choice, as a tray item is: it starts without the
// question that a link gets.
TEST_F(RecordingRequests, aLauncherActionStartsWithoutTheLinksQuestion) {
    make();
    controller().handleURLCommand(Command::audio, RecordingURLHandler::Origin::launcher);
    EXPECT_TRUE(alerts.shown.empty());
    runUntilState(State::recording);
    stopRecording();
    alerts.reply("Cancel");
    controller().handleURLCommand(Command::audio, RecordingURLHandler::Origin::outside);
    EXPECT_EQ(alerts.shown.size(), 1u) << "a link still asks";
}

TEST_F(RecordingRequests, aLinkStartThatRacedARecordingIsDeclined) {
    make();
    alerts.whileOpen = [&] {
        controller().toggle("menu");
        queue.runPending(); // the main queue turns while a modal alert is open
    };
    alerts.reply("Start Recording");
    controller().handleURLCommand(Command::toggle);
    EXPECT_TRUE(logged("recording: toggle from URL declined"));
}

// A window whose picture is a fixed text, to see when and where it is written.
class PictureSurface final : public RecordingsWindowSurface {
public:
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return false; }
    void present() override { visible = true; }
    std::optional<std::string> snapshotPNG() override { return "picture"; }
    bool visible = false;
};

TEST_F(RecordingRequests, theWindowsPictureIsWrittenASecondAfterTheSnapshotLink) {
    make();
    controller().window().makeSurface = [](RecordingsWindow&) { return std::make_unique<PictureSurface>(); };
    controller().handleURLCommand(Command::snapshot);
    EXPECT_TRUE(controller().window().isVisible());
    const auto file = controller().window().snapshotFile();
    queue.advanceBy(900ms);
    EXPECT_FALSE(std::filesystem::exists(file));
    queue.advanceBy(100ms);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(RecordingRequests, aShortcutTakenByAnotherAppIsWarnedOnceAndPublishedAsTaken) {
    shortcuts.taken = {ShortcutSettings::defaultRecord};
    make();
    EXPECT_EQ(logCount("warning: shortcuts: Ctrl+Alt+Super+R is taken by another app"), 1);
    EXPECT_FALSE(menuBar.state().recordKey);
    EXPECT_EQ(menuBar.state().pickKey, ShortcutSettings::pickShortcut);
    EXPECT_TRUE(shortcutStatus.recordTaken);
    EXPECT_FALSE(shortcutStatus.pickTaken);
    EXPECT_FALSE(controller().indicator().model.recordShortcut);
}

TEST_F(RecordingRequests, shortcutsRunTheirRequestsUnlessTheSettingsWindowCapturesOne) {
    make();
    ASSERT_TRUE(shortcuts.press(1));
    EXPECT_TRUE(logged("recording: start requested from Ctrl+Alt+Super+R"));
    runUntilState(State::recording);
    stopRecording();

    std::optional<KeyCombo> heard;
    shortcutStatus.capturing = true;
    shortcutStatus.heard = [&](const KeyCombo& combo) { heard = combo; };
    ASSERT_TRUE(shortcuts.press(2));
    EXPECT_EQ(heard, ShortcutSettings::pickShortcut);
    EXPECT_TRUE(sourcePicker.presented.empty());
}

TEST_F(RecordingRequests, aMeetingWithoutAKnownServiceGoesStraightToTheWindowPicker) {
    make();
    controller().recordMeeting(meeting("https://example.com/call"));
    EXPECT_EQ(sourcePicker.presented, std::vector<bool>{true});
    EXPECT_TRUE(controller().meetingLaunchPending());
    EXPECT_EQ(controller().state(), State::idle);
    sourcePicker.close();
    EXPECT_FALSE(controller().meetingLaunchPending());
    EXPECT_FALSE(std::filesystem::exists(markerFile()));
    EXPECT_FALSE(controller().indicator().visible());
}

TEST_F(RecordingRequests, aMeetingOfAKnownServiceOpensFirstWithTheStartingMarker) {
    make();
    controller().recordMeeting(meeting("https://meet.google.com/abc-defg-hij"));
    EXPECT_TRUE(controller().meetingLaunchPending());
    EXPECT_EQ(controller().state(), State::idle);
    EXPECT_TRUE(controller().window().model.calendarRecordingBusy);
    EXPECT_TRUE(updateStatus.busy());
    EXPECT_EQ(controller().indicator().model.mode().text, "Opening meeting…");
    EXPECT_NE(readFile(markerFile()).value_or("").find("phase=starting\nrecording=\n"), std::string::npos);

    controller().toggle("menu");
    EXPECT_EQ(log.lines()[log.lines().size() - 2], "recording: meeting launch cancelled");
    EXPECT_EQ(log.lines().back(), "recording: start requested from menu");
}

TEST_F(RecordingRequests, aMeetingWindowThatAppearsStartsAScopedRecordingWithTheMeetingsTitle) {
    make();
    queue.advanceBy(30s);
    const auto timers = queue.timerCount();
    controller().recordMeeting(meeting("https://meet.google.com/abc-defg-hij"));
    const auto nextLook = [&] {
        queue.runUntil([&] { return controller().state() != State::idle || queue.timerCount() > timers; });
    };
    nextLook();
    for (int look = 0; look < 40; ++look) {
        queue.advanceBy(500ms);
        nextLook();
    }
    EXPECT_EQ(controller().state(), State::idle);
    screens.setContent({{{1, "Screen 1", {0, 0, 1280, 800}, true}},
                        {{77, "Meet - Weekly sync", {501, "firefox", "Firefox"}, {0, 0, 1200, 700}, true, 0}}});
    queue.advanceBy(500ms);
    nextLook();
    runUntilState(State::recording);
    EXPECT_TRUE(logged("recording: meeting window ready; starting scoped capture"));
    EXPECT_EQ(controller().current()->title, "Weekly sync");
    ASSERT_TRUE(recorders.screenOptions.back().filter);
    EXPECT_EQ(recorders.screenOptions.back().filter->style, CaptureFilter::Style::window)
        << "a browser's window is recorded alone";
}

TEST_F(RecordingRequests, withoutAMeetingWindowIn35SecondsThePickerAsksForAWindow) {
    make();
    queue.advanceBy(30s); // the launch's second recovery pass is behind us: only the 30 s timer is left
    const auto timers = queue.timerCount();
    controller().recordMeeting(meeting("https://meet.google.com/abc-defg-hij"));
    const auto nextLook = [&] {
        queue.runUntil([&] { return !sourcePicker.presented.empty() || queue.timerCount() > timers; });
    };
    // The indicator's fade runs timers of its own: wait for the launch itself first.
    queue.runUntil([&] { return !workspace.opened.empty(); });
    ASSERT_EQ(workspace.opened, std::vector<std::string>{"https://meet.google.com/abc-defg-hij"});
    for (int look = 0; look < 80 && sourcePicker.presented.empty(); ++look) {
        queue.advanceBy(500ms);
        nextLook();
    }
    EXPECT_TRUE(logged("recording: meeting window unavailable; asking for a window, never a display"));
    EXPECT_EQ(sourcePicker.presented, std::vector<bool>{true});
}

TEST_F(RecordingRequests, aMenuMeetingRowWhileRecordingIsIgnored) {
    make();
    controller().window().model.agenda.setMeetings({meeting(std::nullopt)});
    ASSERT_EQ(menuBar.state().meetings.size(), 1u);
    startRecording();
    controller().recordMeeting(std::string("m1"));
    EXPECT_TRUE(logged("recording: meeting ignored, already recording"));
}

TEST_F(RecordingRequests, redoFromTheWindowIsRefusedForABusyRecording) {
    make();
    auto record = addRecording("2025-01-01 10.00.00");
    record.duration = 0;
    library.save(record);
    controller().window().model.onRedo("2025-01-01 10.00.00");
    EXPECT_TRUE(pipeline.redone.empty());
    addRecording("2025-01-01 11.00.00");
    controller().window().model.onRedoNotes("2025-01-01 11.00.00");
    EXPECT_EQ(pipeline.notesRedone, std::vector<std::string>{"2025-01-01 11.00.00"});
}

TEST_F(RecordingRequests, settingsChangesReachTheMenuThePermissionsAndTheQueue) {
    make();
    changeSettings([](Settings& s) { s.recording.systemAudio = false; });
    controller().settingsDidChange(settings.current().recording);
    EXPECT_FALSE(menuBar.state().systemAudio);
    EXPECT_EQ(pipeline.settingsChanges, 1);
    controller().toggleSystemAudio();
    EXPECT_TRUE(settings.current().recording.systemAudio);
}

} // namespace
} // namespace tovrin
