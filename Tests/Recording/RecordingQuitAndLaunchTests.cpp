#include <gtest/gtest.h>

#include <unistd.h>

#include "ControllerFixture.hpp"
#include "OrvelCore/Processing/RecordingRecovery.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using QuitReply = RecordingController::QuitReply;

class RecordingQuit : public ControllerFixture {};

TEST_F(RecordingQuit, quittingWhileIdleTerminatesAtOnceWithoutAnAlert) {
    make();
    EXPECT_EQ(controller().confirmQuit([] {}), QuitReply::now);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(RecordingQuit, keepRecordingCancelsTheQuit) {
    make();
    startRecording();
    alerts.reply("Keep Recording");
    EXPECT_EQ(controller().confirmQuit([] {}), QuitReply::cancel);
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"A recording is in progress"});
    EXPECT_TRUE(logged("recording: quit cancelled, still recording"));
    EXPECT_EQ(controller().state(), State::recording);
}

TEST_F(RecordingQuit, stopSaveAndQuitSavesThenRunsTheOwnersHookThenTerminates) {
    make();
    startRecording();
    bool beforeQuitRan = false;
    bool terminated = false;
    controller().beforeQuit = [&](std::function<void()> done) {
        beforeQuitRan = true;
        done();
    };
    alerts.reply("Stop, Save and Quit");
    EXPECT_EQ(controller().confirmQuit([&] { terminated = true; }), QuitReply::later);
    EXPECT_TRUE(logged("recording: quitting; saving the recording first"));
    queue.runUntil([&] { return controller().state() == State::idle; });
    queue.advanceBy(100ms);
    EXPECT_TRUE(log.contains("(quitting)"));
    EXPECT_TRUE(beforeQuitRan);
    EXPECT_TRUE(terminated);
    EXPECT_EQ(pipeline.enqueued.size(), 1u);
}

TEST_F(RecordingQuit, aQuitWhileStoppingWaitsForTheFinishHoweverLongItTakes) {
    make();
    startRecording();
    recorders.last->holdFinish = true;
    controller().toggle("menu");
    queue.runPending();
    ASSERT_EQ(controller().state(), State::stopping);
    bool terminated = false;
    EXPECT_EQ(controller().confirmQuit([&] { terminated = true; }), QuitReply::later);
    EXPECT_TRUE(logged("recording: quit waits for the recording to be saved"));
    queue.advanceBy(60s);
    EXPECT_FALSE(terminated) << "the media file is never cut short";
    recorders.last->completeFinish();
    queue.runUntil([&] { return controller().state() == State::idle; });
    queue.advanceBy(100ms);
    EXPECT_TRUE(terminated);
}

TEST_F(RecordingQuit, aStartThatNeverLeavesStartingHoldsTheQuitForThirtySecondsAtMost) {
    recorders.holdStart = true;
    make();
    controller().toggle("menu");
    queue.runUntil([&] { return !recorders.files.empty(); });
    bool terminated = false;
    EXPECT_EQ(controller().confirmQuit([&] { terminated = true; }), QuitReply::later);
    EXPECT_TRUE(logged("recording: quit waits for the recording to be started and saved"));
    queue.advanceBy(29s);
    EXPECT_FALSE(terminated);
    queue.advanceBy(2s);
    EXPECT_TRUE(terminated) << "a start that hangs does not keep the program from quitting";
    EXPECT_EQ(controller().state(), State::starting);
}

TEST_F(RecordingQuit, aStartThatComesThroughWhileTheQuitWaitsIsStoppedAndSavedFirst) {
    recorders.holdStart = true;
    make();
    controller().toggle("menu");
    queue.runUntil([&] { return !recorders.files.empty(); });
    bool terminated = false;
    EXPECT_EQ(controller().confirmQuit([&] { terminated = true; }), QuitReply::later);
    queue.advanceBy(10s);
    recorders.completeStart();
    queue.runPending();
    ASSERT_EQ(controller().state(), State::recording);
    queue.advanceBy(100ms);
    queue.runUntil([&] { return controller().state() == State::idle; });
    queue.advanceBy(100ms);
    EXPECT_TRUE(log.contains("(quitting)"));
    EXPECT_EQ(pipeline.enqueued.size(), 1u);
    EXPECT_TRUE(terminated);
}

TEST_F(RecordingQuit, signingOutDuringARecordingSavesItShowsHomeAndHidesThePill) {
    make();
    startRecording();
    controller().window().model.show(RecordingsPlace::dictations);
    bool done = false;
    access.allows = false;
    controller().accessEnded([&] { done = true; });
    EXPECT_EQ(controller().window().model.place, RecordingsPlace::home);
    queue.runUntil([&] { return controller().state() == State::idle; });
    queue.advanceBy(100ms);
    EXPECT_TRUE(done);
    EXPECT_FALSE(controller().indicator().visible());
    EXPECT_EQ(pipeline.enqueued.size(), 1u);
}

TEST_F(RecordingQuit, theAccessEndedWaitIsBounded) {
    make();
    startRecording();
    recorders.last->holdFinish = true;
    bool done = false;
    controller().accessEnded([&] { done = true; });
    queue.runPending();
    ASSERT_EQ(controller().state(), State::stopping);
    queue.advanceBy(29s);
    EXPECT_FALSE(done);
    queue.advanceBy(2s);
    EXPECT_TRUE(done);
    recorders.last->completeFinish();
    runUntilState(State::idle);
}

TEST_F(RecordingQuit, whenAccessReturnsTheQueueAndTheUploadsResume) {
    make();
    queue.runUntil([&] { return pipeline.recoveries >= 1; });
    const int resumes = pipeline.resumes;
    controller().accessReturned();
    EXPECT_EQ(pipeline.resumes, resumes + 1);
    queue.runPending();
    EXPECT_GE(team.resumeRounds, 1);
}

class RecordingLaunch : public ControllerFixture {
protected:
    RecordingInfo recovered(const std::string& id, double duration, Date created) {
        RecordingInfo info;
        info.id = id;
        info.createdAt = created;
        info.duration = duration;
        info.videoFile = "Tovrin " + id + ".mp4";
        return info;
    }
};

TEST_F(RecordingLaunch, withNothingToRecoverNothingIsToldEitherPass) {
    make();
    queue.runPending();
    queue.advanceBy(30s);
    queue.runPending();
    EXPECT_EQ(pipeline.recoveries, 2);
    EXPECT_TRUE(notifier.posted().empty());
    EXPECT_TRUE(pipeline.enqueued.empty());
    EXPECT_EQ(pipeline.resumes, 1);
}

TEST_F(RecordingLaunch, oneRecoveredRecordingIsQueuedAndToldWithItsTitleAndLength) {
    auto record = recovered("2025-01-02 10.00.00", 725, queue.now());
    record.title = "Design review";
    pipeline.recoveredPasses = {{record}};
    make();
    queue.runPending();
    EXPECT_EQ(pipeline.enqueued, std::vector<std::string>{"2025-01-02 10.00.00"});
    ASSERT_EQ(notifier.posted().size(), 1u);
    EXPECT_EQ(notifier.posted()[0],
              (Notifier::Notification{"Recovered recording",
                                      "Tovrin closed before saving Design review. Its 12:05 were kept and are being "
                                      "transcribed.",
                                      "recovered"}));
    EXPECT_EQ(controller().indicator().model.mode(), IndicatorModel::Mode::notice("Recovered recording", "Copy video"));
    EXPECT_EQ(controller().lastSaved()->id, "2025-01-02 10.00.00");
    queue.advanceBy(10s);
    EXPECT_FALSE(controller().indicator().visible());
}

TEST_F(RecordingLaunch, severalAreQueuedInOrderAndTheNewestBecomesTheLastSaved) {
    const Date base = queue.now();
    pipeline.recoveredPasses = {
        {recovered("a", 10, base + 2s), recovered("b", 10, base + 5s), recovered("c", 10, base + 5s)}};
    make();
    queue.runPending();
    EXPECT_EQ(pipeline.enqueued, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(notifier.posted()[0].title, "Recovered 3 recordings");
    EXPECT_EQ(notifier.posted()[0].body,
              "Tovrin closed before saving them. What was recorded was kept and is being transcribed.");
    EXPECT_EQ(controller().lastSaved()->id, "b") << "the earlier of equal times wins";
}

TEST_F(RecordingLaunch, theSecondPassLeavesTheRunningRecordingAloneAndShowsNoNotice) {
    pipeline.recoveredPasses = {{}, {recovered("late", 20, queue.now())}};
    make();
    queue.runPending();
    startRecording();
    recorders.last->currentFlow = {150, 0.1, 0.1};
    recorders.last->ages = {0.1, 0.5};
    const std::string active = *controller().activeID();
    ASSERT_TRUE(pipeline.activeRule);
    EXPECT_TRUE(pipeline.activeRule(active));
    EXPECT_FALSE(pipeline.activeRule("late"));
    queue.advanceBy(30s);
    queue.runPending();
    EXPECT_EQ(notifier.posted().back().identifier, "recovered");
    EXPECT_EQ(controller().indicator().model.mode().kind, IndicatorModel::Mode::Kind::recording);
}

TEST_F(RecordingLaunch, theSecondPassWaitsThirtySecondsAfterTheUploadsResumed) {
    team.holdResume = true;
    make();
    queue.runPending();
    ASSERT_EQ(pipeline.recoveries, 1);
    queue.advanceBy(40s);
    EXPECT_EQ(pipeline.recoveries, 1) << "the uploads are still being resumed";
    team.completeResume();
    queue.advanceBy(29s);
    EXPECT_EQ(pipeline.recoveries, 1);
    queue.advanceBy(1s);
    queue.runPending();
    EXPECT_EQ(pipeline.recoveries, 2);
}

TEST_F(RecordingLaunch, resumptionsThatOverlapCollapseIntoOneMoreRound) {
    team.holdResume = true;
    make();
    queue.runPending();
    ASSERT_EQ(team.resumeRounds, 1);
    controller().resumeTeamUploads();
    controller().resumeTeamUploads();
    EXPECT_EQ(team.resumeRounds, 1);
    team.completeResume();
    EXPECT_EQ(team.resumeRounds, 2);
    team.completeResume();
    EXPECT_EQ(team.resumeRounds, 2);
    EXPECT_FALSE(team.resuming);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(RecordingLaunch, aRecordingLeftBeingWrittenByAnEndedProcessIsCompletedAndListedAgain) {
    auto record = addRecording("2025-01-02 10.00.00");
    record.duration = 0;
    record.writing = true;
    record.writer = RecordingWriter{999999, 1, "a boot long gone"};
    library.save(record);
    auto recoveredRecord = record;
    recoveredRecord.duration = 30;
    recoveredRecord.partial = true;
    pipeline.recoveredPasses = {{recoveredRecord}};
    make();
    queue.runPending();
    const auto saved = library.load(record.id);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing);
    EXPECT_FALSE(saved->writer);
    EXPECT_EQ(library.all().size(), 1u);
    EXPECT_EQ(pipeline.enqueued, std::vector<std::string>{record.id});
}

TEST_F(RecordingLaunch, aRecordingAnotherRunningProcessIsWritingCountsAsActive) {
    auto busy = addRecording("2025-01-02 10.00.00");
    busy.writing = true;
    busy.writer = RecordingWriter::of(static_cast<long>(::getppid()));
    ASSERT_TRUE(busy.writer);
    library.save(busy);
    auto ended = addRecording("2025-01-02 11.00.00");
    ended.writing = true;
    ended.writer = RecordingWriter{999999, 1, "a boot long gone"};
    library.save(ended);
    make();
    queue.runPending();
    ASSERT_TRUE(pipeline.activeRule);
    EXPECT_TRUE(pipeline.activeRule(busy.id));
    EXPECT_FALSE(pipeline.activeRule(ended.id));
}

// A recording stops while the launch's looks for unfinished recordings are still to come, and
// the disk has no room for the stop's record; room comes back before the program's retry. The
// second look, which reads the folders for real here, leaves it to that retry: the record it
// writes says how the recording ended, and the user hears of the recording once, not again as
// a recovered one.
TEST_F(RecordingLaunch, theSecondPassLeavesARecordingWhoseStopRecordWaitsForRoom) {
    pipeline.recovering = [this](Date now, const std::function<bool(const std::string&)>& isActive) {
        const RecordingRecovery recovery{library, nullptr};
        return recovery.recover(now, isActive, [](const std::filesystem::path&) {
            return std::optional<RecordingRecovery::Probe>(RecordingRecovery::Probe{5, 1280, 800, {1}});
        });
    };
    make();
    queue.runPending();
    ASSERT_EQ(pipeline.recoveries, 1);
    startRecording();
    recorders.last->currentFlow = {150, 0.1, 0.1};
    recorders.last->ages = {0.1, 0.5};
    const RecordingInfo started = *controller().current();
    const std::string id = started.id;
    // In the way of the stop's save, as a full disk is: the record stays as the start left it.
    const auto record = library.folder(id) / "recording.json";
    std::filesystem::remove(record);
    std::filesystem::create_directories(record / "in the way");
    queue.advanceBy(1s);
    controller().stop(StopReason::closed("Zoom"));
    runUntilState(State::idle);
    queue.runPending();
    ASSERT_FALSE(library.load(id));

    std::filesystem::remove_all(record);
    library.save(started);
    // The media has been quiet for long enough to count as left behind.
    std::filesystem::last_write_time(library.file(id, started.videoFile),
                                     std::chrono::file_clock::from_sys(queue.now() - 1min));
    for (int second = 0; second < 60 && pipeline.recoveries < 2; ++second)
        queue.advanceBy(1s);
    queue.runPending();
    ASSERT_EQ(pipeline.recoveries, 2);
    ASSERT_FALSE(logged("recording: saved recording.json of " + id + " once space allowed"))
        << "the retry came before the second pass";
    ASSERT_TRUE(library.load(id));
    EXPECT_TRUE(library.load(id)->writing) << "the second pass took the recording up";

    queue.advanceBy(30s);
    EXPECT_TRUE(logged("recording: saved recording.json of " + id + " once space allowed"));
    const auto saved = library.load(id);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing);
    EXPECT_EQ(saved->endedWith, std::optional<std::string>("Zoom"));
    EXPECT_FALSE(std::any_of(saved->issues.begin(), saved->issues.end(),
                             [](const CaptureIssue& issue) { return issue.kind == CaptureIssue::Kind::recovered; }));
    std::vector<std::string> told;
    for (const auto& posted : notifier.posted())
        told.push_back(posted.identifier);
    EXPECT_EQ(told, std::vector<std::string>{RecordingNotifications::sourceEnded});
}

} // namespace
} // namespace tovrin
