#include <gtest/gtest.h>

#include "ControllerFixture.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

// The ticker runs every 0.5 s of virtual time; the fake recorder's flow and microphone ages
// are what the test sets before each step.
class RecordingHealth : public ControllerFixture {
protected:
    FakeMediaRecorder& recorder() { return *recorders.last; }
    // Everything arrives: frames and sound, fresh.
    void flowing() {
        recorder().currentFlow = {150, 0.1, 0.1};
        recorder().ages = {0.1, 0.5};
    }
    void runFor(std::chrono::milliseconds duration) {
        queue.advanceBy(duration);
        queue.runUntil([] { return true; });
    }
};

TEST_F(RecordingHealth, aCaptureThatDeliversNothingStopsAfterTheGracePeriod) {
    make();
    startRecording();
    runFor(3500ms);
    EXPECT_EQ(controller().verdict(), CaptureWatchdog::Verdict::waiting());
    runFor(1000ms);
    EXPECT_TRUE(logged("recording: nothing arrived in 4 s (no video or audio); stopping"));
    runUntilState(State::idle);
    EXPECT_TRUE(log.contains("(no video or audio arrived)"));
}

TEST_F(RecordingHealth, framesWithoutMicrophoneSoundStopAsNotStartedAudio) {
    make();
    startRecording();
    recorder().currentFlow = {20, 0.1, std::nullopt};
    runFor(4500ms);
    EXPECT_EQ(controller().verdict(), CaptureWatchdog::Verdict::notStarted(CaptureWatchdog::Missing::audio));
    runUntilState(State::idle);
    queue.runPending();
    const auto saved = library.load(controller().lastSaved()->id);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->partial);
    ASSERT_EQ(saved->issues.size(), 1u);
    EXPECT_EQ(saved->issues[0].kind, CaptureIssue::Kind::audioStalled);
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"The recording didn’t start properly"});
}

TEST_F(RecordingHealth, aStillScreenIsToldOnceAndNeverReportedAsAStall) {
    make();
    startRecording();
    flowing();
    runFor(5000ms);
    ASSERT_EQ(controller().verdict(), CaptureWatchdog::Verdict::ok());
    recorder().currentFlow = {150, 11.0, 0.1};
    recorder().sourceCheck = SourceCheck::present;
    runFor(500ms);
    EXPECT_EQ(logCount("recording: no new frames for 10 s; source present, taken as a still screen"), 1);
    runFor(5000ms);
    EXPECT_EQ(logCount("recording: no new frames for 10 s; source present, taken as a still screen"), 1);
    EXPECT_FALSE(controller().indicator().model.problem);
    EXPECT_TRUE(controller().issues().empty());
    flowing();
    runFor(500ms);
    EXPECT_EQ(controller().verdict(), CaptureWatchdog::Verdict::ok());
    EXPECT_FALSE(log.contains("arriving again"));
}

TEST_F(RecordingHealth, aWindowThatWentAwayIsReportedAsAVideoStall) {
    make();
    startRecording();
    flowing();
    runFor(5000ms);
    recorder().currentFlow = {150, 11.0, 0.1};
    recorder().sourceCheck = SourceCheck::gone;
    recorder().decision = SourceEnd::Decision::resume;
    runFor(6000ms);
    EXPECT_EQ(logCount("recording: video stopped arriving at 0:05"), 1);
    ASSERT_EQ(controller().issues().size(), 1u);
    EXPECT_EQ(controller().issues()[0], (CaptureIssue{CaptureIssue::Kind::videoStalled, 5.5, std::nullopt}));
    EXPECT_EQ(controller().indicator().model.problem,
              (IndicatorModel::Problem{"Video stopped", "Still recording · check the source"}));
    ASSERT_FALSE(notifier.posted().empty());
    EXPECT_EQ(notifier.posted().back(),
              (Notifier::Notification{"Tovrin: Video stopped",
                                      "The recording is running, but the screen video stopped arriving. Stop and start "
                                      "again if it doesn’t come back.",
                                      "capture-stalled"}));
}

TEST_F(RecordingHealth, aSourceCheckThatOutlivesItsStallReportsNothing) {
    make();
    startRecording();
    flowing();
    runFor(5000ms);
    recorder().currentFlow = {150, 11.0, 0.1};
    recorder().sourceCheck = SourceCheck::gone;
    recorder().decision = SourceEnd::Decision::resume;
    recorder().holdChecks = true;
    runFor(500ms);
    ASSERT_EQ(recorder().heldChecks(), 1u);
    recorder().answerCheck();
    queue.runPending();
    ASSERT_EQ(recorder().heldChecks(), 1u) << "the window is looked for a second time";
    flowing();
    runFor(500ms);
    ASSERT_EQ(controller().verdict(), CaptureWatchdog::Verdict::ok());
    recorder().answerCheck();
    queue.runPending();
    EXPECT_FALSE(log.contains("stopped arriving"));
    EXPECT_TRUE(controller().issues().empty());
    EXPECT_FALSE(controller().indicator().model.problem);
}

TEST_F(RecordingHealth, anAudioStallIsReportedOnceAndItsReturnToldOnce) {
    make();
    startRecording();
    flowing();
    runFor(5000ms);
    recorder().currentFlow = {150, 0.1, 6.0};
    runFor(3000ms);
    EXPECT_EQ(logCount("recording: audio stopped arriving at 0:05"), 1);
    EXPECT_EQ(controller().indicator().model.problem->title, "Audio stopped");
    flowing();
    runFor(500ms);
    EXPECT_EQ(logCount("recording: audio arriving again"), 1);
    EXPECT_FALSE(controller().indicator().model.problem);
    stopRecording();
    const auto saved = library.load(controller().lastSaved()->id);
    EXPECT_TRUE(saved->partial);
    ASSERT_EQ(saved->issues.size(), 1u);
    EXPECT_EQ(saved->issues[0].kind, CaptureIssue::Kind::audioStalled);
}

TEST_F(RecordingHealth, anAudioOnlyRecordingNeverChecksASource) {
    make();
    startRecording(true);
    recorder().currentFlow = {0, std::nullopt, 0.1};
    recorder().ages = {0.1, 0.5};
    runFor(20s);
    EXPECT_EQ(recorder().sourceChecks, 0);
    EXPECT_FALSE(log.contains("video"));
    EXPECT_EQ(controller().verdict(), CaptureWatchdog::Verdict::ok());
}

TEST_F(RecordingHealth, theMicrophoneHealthIsWatchedAndASilentMicrophoneRemembered) {
    make();
    startRecording();
    recorder().currentFlow = {150, 0.1, 0.1};
    recorder().ages = {0.1, std::nullopt};
    runFor(21s);
    EXPECT_EQ(logCount("warning: recording: microphone silent"), 1);
    EXPECT_EQ(controller().indicator().model.health, AudioHealth::silent);
    recorder().ages = {3.0, std::nullopt};
    runFor(500ms);
    EXPECT_EQ(logCount("warning: recording: microphone noSignal"), 1);
    EXPECT_TRUE(log.contains("microphone: no sound from alsa_input.pci"));
}

TEST_F(RecordingHealth, eachTickUpdatesThePillTheMenuAndTheLiveMeeting) {
    pipeline.transcribesLive = true;
    make();
    startRecording();
    flowing();
    runFor(62s);
    EXPECT_EQ(controller().indicator().model.elapsed, "1:02");
    ASSERT_TRUE(menuBar.state().recording);
    EXPECT_EQ(menuBar.state().recording->elapsed, 62);
    ASSERT_TRUE(pipeline.live);
    EXPECT_EQ(pipeline.live->updates.back(), 62);
    recorder().checkingSource = true;
    runFor(500ms);
    EXPECT_TRUE(controller().indicator().model.checkingSource);
}

TEST_F(RecordingHealth, aPickedSourceIsSettledAtMostEveryTwoSeconds) {
    recorders.pickedSource = true;
    make();
    CaptureFilter picked{
        CaptureFilter::Style::display, DisplayInfo{1, "Screen 1", {0, 0, 1280, 800}, true}, {}, {}, {}, true};
    controller().start({picked, false, std::nullopt, std::nullopt});
    runUntilState(State::recording);
    flowing();
    runFor(5000ms);
    EXPECT_GE(recorder().settles, 2);
    EXPECT_LE(recorder().settles, 3);
}

} // namespace
} // namespace tovrin
