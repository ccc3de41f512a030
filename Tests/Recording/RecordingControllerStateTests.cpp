#include <gtest/gtest.h>

#include <fstream>

#include "ControllerFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RecordingControllerState : public ControllerFixture {};

TEST_F(RecordingControllerState, constructionLeavesIdleRemovesAStaleMarkerAndOffersRecording) {
    std::filesystem::create_directories(markerFile().parent_path());
    writeFileAtomically(markerFile(), "pid=1\nphase=recording\nrecording=x\nsince=1\n");
    auto& recording = make();
    EXPECT_EQ(recording.state(), State::idle);
    EXPECT_FALSE(std::filesystem::exists(markerFile()));
    EXPECT_TRUE(menuBar.state().recordingAvailable);
    EXPECT_TRUE(recording.hasPickShortcut());
    EXPECT_TRUE(shortcuts.actions.count(2));
    EXPECT_TRUE(recording.calls().isStarted());
    EXPECT_TRUE(recording.calendarReminders().isRunning());
    EXPECT_TRUE(pipeline.maintenanceStarted);
    EXPECT_EQ(team.stamps, 1);
}

TEST_F(RecordingControllerState, theMarkerFollowsEveryPhaseOfARecording) {
    make();
    recorders.holdStart = true; // the start answers only when the test says so
    controller().toggle("menu");
    queue.runPending();
    ASSERT_EQ(controller().state(), State::starting);
    const auto starting = readFile(markerFile());
    ASSERT_TRUE(starting);
    EXPECT_NE(starting->find("\nphase=starting\nrecording=\n"), std::string::npos) << *starting;

    queue.runUntil([&] { return recorders.screenOptions.size() == 1; });
    recorders.completeStart();
    runUntilState(State::recording);
    const std::string id = *controller().activeID();
    EXPECT_NE(readFile(markerFile())->find("\nphase=recording\nrecording=" + id + "\n"), std::string::npos);

    recorders.last->holdFinish = true;
    controller().toggle("menu");
    queue.runPending();
    ASSERT_EQ(controller().state(), State::stopping);
    EXPECT_NE(readFile(markerFile())->find("\nphase=stopping\nrecording=" + id + "\n"), std::string::npos);

    recorders.last->completeFinish();
    runUntilState(State::idle);
    EXPECT_FALSE(std::filesystem::exists(markerFile()));
}

TEST_F(RecordingControllerState, callsAreRescannedOnlyWhenTheStateLeavesOrReachesIdle) {
    make();
    const int before = controller().calls().scanRequests();
    startRecording();
    EXPECT_EQ(controller().calls().scanRequests(), before + 1) << "idle → starting scans, starting → recording does not";
    recorders.last->holdFinish = true;
    controller().toggle("menu");
    queue.runPending();
    EXPECT_EQ(controller().calls().scanRequests(), before + 1) << "recording → stopping does not scan";
    recorders.last->completeFinish();
    runUntilState(State::idle);
    EXPECT_EQ(controller().calls().scanRequests(), before + 2);
}

TEST_F(RecordingControllerState, theUpdateStatusIsPublishedOnlyWhenItChanges) {
    int publications = 0;
    const auto counting = updateStatus.changed.connect([&] { ++publications; });
    make();
    EXPECT_EQ(publications, 0);
    startRecording();
    EXPECT_TRUE(updateStatus.busy());
    EXPECT_EQ(publications, 1) << "starting and recording are both busy";
    stopRecording();
    EXPECT_FALSE(updateStatus.busy());
    EXPECT_EQ(publications, 2);
}

TEST_F(RecordingControllerState, oneScreenRecordingInTheLibrarySetsTheExpectationAtStartUp) {
    permissions.screen = PermissionStatus::denied;
    addRecording("2025-01-01 10.00.00", RecordingInfo::Kind::audio);
    addRecording("2025-01-01 11.00.00", RecordingInfo::Kind::voiceNote);
    {
        make();
        EXPECT_FALSE(defaults.value(RecordingController::screenRecordingExpectedKey));
        EXPECT_FALSE(controller().permissionProblem());
    }
}

TEST_F(RecordingControllerState, aScreenRecordingInTheLibraryMakesAMissingPermissionAProblem) {
    permissions.screen = PermissionStatus::denied;
    addRecording("2025-01-01 10.00.00", RecordingInfo::Kind::screen);
    make();
    EXPECT_EQ(defaults.value(RecordingController::screenRecordingExpectedKey), Json(true));
    EXPECT_EQ(controller().permissionProblem(), RecordingPermissionProblem::screenRecording);
    EXPECT_EQ(menuBar.state().recordingProblem, RecordingPermissionProblem::screenRecording);
    EXPECT_EQ(controller().window().model.recordingProblem, RecordingPermissionProblem::screenRecording);
}

TEST_F(RecordingControllerState, theThirtySecondTimerChecksPermissionsOnlyWhileIdle) {
    make();
    startRecording();
    recorders.last->currentFlow = {150, 0.1, 0.1}; // a healthy capture keeps recording
    recorders.last->ages = {0.1, 0.5};
    const int refreshes = controller().window().model.agenda.refreshes();
    permissions.mic = PermissionStatus::denied;
    queue.advanceBy(30s);
    EXPECT_EQ(controller().window().model.agenda.refreshes(), refreshes + 1);
    EXPECT_FALSE(controller().permissionProblem()) << "no check while recording";
    ASSERT_EQ(controller().state(), State::recording);
    controller().applicationDidBecomeActive();
    EXPECT_EQ(controller().permissionProblem(), RecordingPermissionProblem::microphone);
    EXPECT_EQ(controller().window().model.agenda.refreshes(), refreshes + 2);
}

// The engines are asked for new questions after processing ends and whenever the library is
// shown again, but no sooner than twenty minutes after the last questions were written.
TEST_F(RecordingControllerState, libraryRefreshesRefreshTheSuggestionsAtMostEveryTwentyMinutes) {
    make();
    auto& model = controller().window().model;
    std::vector<std::string> inputs;
    model.suggestionWriter = [&](const std::string& input, std::function<void(std::optional<std::string>)> done) {
        inputs.push_back(input);
        done(std::nullopt); // a run that writes nothing (and saves no file) still counts
    };
    const auto transcribed = [&](const std::string& id, const std::string& words) {
        addRecording(id, RecordingInfo::Kind::screen, queue.now());
        std::ofstream(library.file(id, "transcript.md")) << "**[00:01]** " << words << "\n";
    };
    transcribed("2026-01-01 09.00.00", "The demo went well");
    pipeline.onChange();
    ASSERT_EQ(inputs.size(), 1u) << "the end of processing refreshes them";

    queue.advanceBy(60s);
    transcribed("2026-01-01 09.01.00", "The launch moves to May");
    pipeline.onChange();
    controller().refreshRecordings();
    EXPECT_EQ(inputs.size(), 1u) << "new material a minute later waits";
    queue.advanceBy(1139s);
    EXPECT_EQ(inputs.size(), 1u);
    queue.advanceBy(1s);
    ASSERT_EQ(inputs.size(), 2u) << "one run at the end of the twenty minutes";
    EXPECT_NE(inputs[1].find("The launch moves to May"), std::string::npos);
    queue.advanceBy(1200s);
    EXPECT_EQ(inputs.size(), 2u) << "no run waits once the material was asked about";
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingControllerState, aPendingMeetingLaunchKeepsTheUpdateBusyThroughAnIdleAssignment) {
    make();
    controller().startMeeting("Weekly sync", std::nullopt);
    ASSERT_TRUE(controller().meetingLaunchPending());
    EXPECT_TRUE(updateStatus.busy());
    controller().start({}); // refused while the launch is pending
    EXPECT_TRUE(logged("recording: start ignored, already idle"));
    EXPECT_TRUE(controller().window().model.calendarRecordingBusy);
    EXPECT_TRUE(updateStatus.busy());
    sourcePicker.close();
    EXPECT_FALSE(updateStatus.busy());
    EXPECT_FALSE(controller().window().model.calendarRecordingBusy);
}

} // namespace
} // namespace tovrin
