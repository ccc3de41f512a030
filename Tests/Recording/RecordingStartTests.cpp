#include <gtest/gtest.h>

#include "ControllerFixture.hpp"
#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "OrvelCore/Foundation/Files.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RecordingStart : public ControllerFixture {
protected:
    CaptureFilter zoomWindow() {
        WindowInfo window{42, "Zoom Meeting", {1234, "zoom", "Zoom"}, {0, 0, 800, 600}, true, 0};
        return {CaptureFilter::Style::window, std::nullopt, {window}, {}, {}, true};
    }
};

TEST_F(RecordingStart, aScreenRecordingRunsWithItsRecordSavedAtOnceAsBeingWritten) {
    make();
    startRecording();
    const auto& current = controller().current();
    ASSERT_TRUE(current);
    EXPECT_TRUE(logged("recording: start requested from menu"));
    EXPECT_TRUE(logged("recording: starting full screen · mic true · system audio true"));
    EXPECT_TRUE(logged("recording: mic Built-in Microphone (alsa_input.pci), system default"));
    EXPECT_TRUE(logged("recording: started " + current->id));
    EXPECT_EQ(pipeline.prepared, std::vector<std::string>{"start"});

    const auto stored = library.load(current->id);
    ASSERT_TRUE(stored) << "the record exists from the start";
    EXPECT_TRUE(stored->writing);
    ASSERT_TRUE(stored->writer);
    EXPECT_TRUE(stored->writer->isRunning());
    EXPECT_EQ(stored->duration, 0);
    EXPECT_TRUE(library.all().empty()) << "a recording being written is not listed";

    ASSERT_EQ(recorders.screenOptions.size(), 1u);
    const auto& options = recorders.screenOptions[0];
    EXPECT_EQ(options.displayID, DisplayID(1));
    EXPECT_FALSE(options.filter);
    EXPECT_TRUE(options.microphone);
    EXPECT_FALSE(options.microphoneID) << "a pick of the system default follows the default";
    EXPECT_TRUE(options.systemAudio);
    EXPECT_EQ(options.framesPerSecond, 30);
    EXPECT_EQ(options.maxDimension, 1920);

    EXPECT_EQ(controller().indicator().model.mode().kind, IndicatorModel::Mode::Kind::recording);
    EXPECT_EQ(controller().indicator().model.source, "Full screen");
    ASSERT_TRUE(menuBar.state().recording);
    EXPECT_EQ(menuBar.state().recording->microphone, std::optional<std::string>("Built-in Microphone"));
    EXPECT_TRUE(notifications.asked());
}

TEST_F(RecordingStart, anAudioOnlyStartAsksNothingOfTheScreenAndRecordsTheMicrophoneAlone) {
    permissions.screen = PermissionStatus::denied;
    make();
    startRecording(true);
    EXPECT_TRUE(logged("recording: starting audio only · mic true · system audio false"));
    EXPECT_EQ(permissions.screenRequests, 0);
    EXPECT_TRUE(recorders.screenOptions.empty());
    EXPECT_EQ(recorders.audioMicrophones.size(), 1u);
    EXPECT_EQ(controller().current()->kind, RecordingInfo::Kind::audio);
    EXPECT_EQ(controller().indicator().model.source, "Audio only");
    queue.runUntil([&] { return !controller().calls().isScanning(); });
    EXPECT_EQ(screens.contentRequests, microphoneUsers.reads) << "only the call watcher's passes look at the screen";
}

TEST_F(RecordingStart, aStartThatDoesNotFitTheStateIsLoggedAndIgnored) {
    make();
    startRecording();
    controller().start({});
    EXPECT_TRUE(logged("recording: start ignored, already recording"));
    EXPECT_EQ(recorders.made, 1);
}

TEST_F(RecordingStart, withoutAccessNothingIsLoggedAndTheSignInWindowShows) {
    access.allows = false;
    make();
    controller().start({});
    queue.runPending();
    EXPECT_EQ(controller().state(), State::idle);
    EXPECT_EQ(access.signInShown, 1);
    EXPECT_FALSE(log.contains("recording: start"));
}

TEST_F(RecordingStart, aFirstFullScreenStartAsksForScreenRecordingOnceThenShowsThePermissionAlert) {
    permissions.screen = PermissionStatus::denied;
    alerts.reply("Cancel");
    alerts.reply("Cancel");
    make();
    controller().start({});
    runUntilState(State::idle);
    EXPECT_TRUE(logged("recording: asking for Screen Recording"));
    EXPECT_EQ(permissions.screenRequests, 1);
    EXPECT_EQ(defaults.value(RecordingController::screenRecordingExpectedKey), Json(true));
    EXPECT_TRUE(logged("recording: not started: Screen Recording is not allowed for this binary"));
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Tovrin can’t record your screen"});

    controller().start({});
    runUntilState(State::idle);
    EXPECT_EQ(permissions.screenRequests, 1) << "the system is asked only once";
    EXPECT_EQ(logCount("recording: not started: Screen Recording is not allowed for this binary"), 2);
    EXPECT_FALSE(std::filesystem::exists(library.root) && !std::filesystem::is_empty(library.root));
}

TEST_F(RecordingStart, aPickedFilterGoesOnWithoutTheScreenRecordingPermission) {
    permissions.screen = PermissionStatus::denied;
    defaults.set(RecordingController::screenRecordingExpectedKey, true);
    make();
    CaptureFilter display{
        CaptureFilter::Style::display, DisplayInfo{1, "Screen 1", {0, 0, 1280, 800}, true}, {}, {}, {}, true};
    controller().start({display, false, std::nullopt, std::nullopt});
    runUntilState(State::recording);
    EXPECT_EQ(permissions.screenRequests, 0);
}

TEST_F(RecordingStart, anUndecidedMicrophoneIsAskedForAndARefusalStopsTheStart) {
    permissions.mic = PermissionStatus::notDetermined;
    permissions.answer = PermissionStatus::denied;
    alerts.reply("Cancel");
    make();
    controller().start({});
    runUntilState(State::idle);
    EXPECT_TRUE(logged("recording: asking for the microphone"));
    EXPECT_TRUE(logged("recording: not started: the microphone is not allowed"));
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Tovrin can’t use the microphone"});
    EXPECT_EQ(controller().permissionProblem(), RecordingPermissionProblem::microphone);
}

TEST_F(RecordingStart, withTheMicrophoneOffNothingIsAskedOrPicked) {
    changeSettings([](Settings& s) { s.recording.microphone = false; });
    permissions.mic = PermissionStatus::denied;
    make();
    startRecording();
    EXPECT_EQ(permissions.microphoneRequests, 0);
    EXPECT_FALSE(log.contains("recording: mic "));
    EXPECT_FALSE(recorders.screenOptions[0].microphone);
    EXPECT_EQ(controller().issues().size(), 0u);
}

TEST_F(RecordingStart, aFolderThatCannotBeMadeIsToldAndNothingStarts) {
    std::filesystem::create_directories(library.root.parent_path());
    writeFileAtomically(library.root, "in the way");
    make();
    controller().start({});
    runUntilState(State::idle);
    EXPECT_TRUE(log.contains("recording: not started: cannot create folder: "));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The recording didn’t start");
    EXPECT_EQ(alerts.shown[0].text.rfind("Tovrin can’t write to " + library.root.string() + ". ", 0), 0u);
    EXPECT_EQ(recorders.made, 0);
}

TEST_F(RecordingStart, aDeclinedCaptureRemovesTheFolderAndShowsThePermissionAlert) {
    recorders.startError =
        std::make_exception_ptr(ScreenRecorderError(ScreenRecorderError::Case::userDeclined, "declined"));
    pipeline.transcribesLive = true;
    alerts.reply("Quit & Reopen");
    make();
    controller().start({});
    queue.runUntil([&] { return !recorders.files.empty() && controller().state() == State::idle; });
    EXPECT_TRUE(logged("recording: not started: the recorder failed: declined"));
    EXPECT_FALSE(controller().activeID());
    EXPECT_TRUE(std::filesystem::is_empty(library.root)) << "the folder and its early record are gone";
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Tovrin can’t record your screen"});
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(pipeline.discarded.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(markerFile()));
}

TEST_F(RecordingStart, anyOtherRecorderFailureIsToldWithItsDetail) {
    recorders.startError = std::make_exception_ptr(std::runtime_error("no display"));
    make();
    controller().start({});
    queue.runUntil([&] { return !recorders.files.empty() && controller().state() == State::idle; });
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The recording didn’t start");
    EXPECT_EQ(alerts.shown[0].text, "Could not start the recording\n\nno display (Tovrin 0)");
}

TEST_F(RecordingStart, aCallWithoutCallAudioSettingsAsksAndMicOnlyRecordsWithoutSystemAudio) {
    changeSettings([](Settings& s) {
        s.recording.systemAudio = false;
        s.recording.meetingAudio = false;
    });
    alerts.reply("Mic Only");
    make();
    controller().start({zoomWindow(), false, std::nullopt, std::nullopt});
    runUntilState(State::recording);
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Record Zoom without the call’s audio?"});
    EXPECT_TRUE(logged("recording: starting Zoom (a Zoom call) · mic true · system audio false"));
    EXPECT_EQ(controller().current()->meeting, std::optional<std::string>("Zoom"));
    EXPECT_EQ(controller().current()->source, std::optional<std::string>("Zoom"));
    EXPECT_EQ(controller().indicator().model.source, "Zoom · mic only");
}

TEST_F(RecordingStart, cancellingTheCallAudioQuestionStartsNothing) {
    changeSettings([](Settings& s) {
        s.recording.systemAudio = false;
        s.recording.meetingAudio = false;
    });
    alerts.reply("Cancel");
    make();
    controller().start({zoomWindow(), false, std::nullopt, std::nullopt});
    runUntilState(State::idle);
    EXPECT_TRUE(logged("recording: not started: Zoom without call audio, cancelled"));
    EXPECT_EQ(recorders.made, 0);
}

TEST_F(RecordingStart, whenAccessEndsWhileTheRecorderStartsTheRecordingIsStoppedAtOnceAndSaved) {
    recorders.holdStart = true;
    make();
    controller().start({});
    queue.runUntil([&] { return !recorders.files.empty(); });
    bool ended = false;
    controller().accessEnded([&] { ended = true; });
    recorders.completeStart();
    queue.runUntil([&] { return controller().state() == State::idle && !pipeline.enqueued.empty(); });
    EXPECT_FALSE(log.contains("recording: started "));
    EXPECT_TRUE(log.contains("(quitting)"));
    queue.advanceBy(200ms);
    EXPECT_TRUE(ended);
}

TEST_F(RecordingStart, aPendingTitleNamesTheRecordAndIsUsedOnce) {
    make();
    controller().startMeeting(
        "Weekly sync", MeetingIdentity{{MeetingIdentity::Person::fromCalendar("Ann", "ann@acme.com", false, false)}, {}});
    ASSERT_TRUE(controller().meetingLaunchPending());
    EXPECT_EQ(sourcePicker.presented, std::vector<bool>{true});
    sourcePicker.choose(zoomWindow());
    runUntilState(State::recording);
    EXPECT_EQ(controller().current()->title, "Weekly sync");
    EXPECT_EQ(controller().current()->originalMeetingTitle, std::optional<std::string>("Weekly sync"));
    ASSERT_TRUE(controller().current()->meetingIdentity);
    EXPECT_EQ((*controller().current()->meetingIdentity)["people"][0]["name"], "Ann");
    EXPECT_EQ(library.load(controller().current()->id)->title, "Weekly sync") << "a crash keeps the title";
}

TEST_F(RecordingStart, aFallbackMicrophoneIsToldOnceWithANotification) {
    changeSettings([](Settings& s) { s.recording.microphoneID = "usb-headset"; });
    make();
    startRecording();
    stopRecording();
    startRecording();
    int fallbacks = 0;
    for (const auto& identifier : notifier.identifiers())
        fallbacks += identifier == "microphone-fallback";
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(logCount("microphone: usb-headset isn’t connected. Tovrin uses Built-in Microphone until it is back."),
              1);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

class RecordingCallTitle : public ControllerFixture {
protected:
    AgendaMeeting meeting(std::string id, std::string title) {
        return {std::move(id),
                std::move(title),
                queue.now() - std::chrono::minutes(5),
                queue.now() + std::chrono::minutes(25),
                "Work",
                "https://us02web.zoom.us/j/123",
                std::nullopt,
                {},
                MeetingIdentity{{MeetingIdentity::Person::fromCalendar("Ana Ruiz", "ana@acme.com", false, false)}, {}}};
    }
    CaptureFilter zoomWindow(std::string title) {
        WindowInfo window{42, std::move(title), {1234, "zoom", "Zoom"}, {0, 0, 800, 600}, true, 0};
        return {CaptureFilter::Style::window, std::nullopt, {window}, {}, {}, true};
    }
};

TEST_F(RecordingCallTitle, theOneCalendarMeetingShownInTheCallsWindowNamesTheRecording) {
    access.email = "Me@Example.com";
    make();
    controller().window().model.agenda.setMeetings({meeting("m1", "Weekly budget review"), meeting("m2", "Hiring")});
    controller().start({zoomWindow("Weekly  Budget review - Zoom"), false, std::nullopt, std::nullopt});
    runUntilState(State::recording);
    const auto& record = *controller().current();
    EXPECT_EQ(record.title, "Weekly budget review");
    EXPECT_EQ(record.originalMeetingTitle, std::optional<std::string>("Weekly budget review"));
    ASSERT_TRUE(record.meetingIdentity);
    EXPECT_EQ((*record.meetingIdentity)["ownEmails"], Json::array({"me@example.com"}));
}

TEST_F(RecordingCallTitle, twoMeetingsThatBothNameTheRecordingNameItNeither) {
    make();
    controller().window().model.agenda.setMeetings(
        {meeting("m1", "Weekly budget review"), meeting("m2", "Weekly budget review")});
    controller().start({zoomWindow("Weekly budget review - Zoom"), false, std::nullopt, std::nullopt});
    runUntilState(State::recording);
    EXPECT_EQ(controller().current()->title, "");
    EXPECT_FALSE(controller().current()->meetingIdentity);
}

} // namespace
} // namespace tovrin
