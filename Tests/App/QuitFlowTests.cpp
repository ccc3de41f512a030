#include "OrvelCore/App/QuitFlow.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Phase = QuitFlow::RecordingPhase;

// A dictation that finishes `dictationTime` after it is asked to, and an encoding that ends
// when asked; every step is written down.
struct QuitFixture : ::testing::Test {
    ManualMainQueue queue;
    DaemonSlots slots;
    std::vector<std::string> events;
    bool dictating = false;
    bool encoding = false;
    std::chrono::seconds dictationTime{0};

    QuitFlow make() {
        QuitFlow::Dictation dictation{
            .isIdle = [this] { return !dictating; },
            .finishForQuit =
                [this](std::chrono::seconds limit, QuitFlow::Done done) {
                    events.push_back("finish dictation within " + std::to_string(limit.count()) + "s");
                    queue.after(std::min(dictationTime, limit), [this, done] {
                        dictating = false;
                        done();
                    });
                },
            .interruptForSignOut = [this] { events.push_back("interrupt"); },
            .isEncoding = [this] { return encoding; },
            .waitForEncoding =
                [this](QuitFlow::Done done) {
                    events.push_back("wait for encoding");
                    encoding = false;
                    done();
                },
        };
        QuitFlow::Application application{
            .stopHotkeyMonitor = [this] { events.push_back("stop monitor"); },
            .requestTerminate = [this] { events.push_back("terminate"); },
            .replyTerminate = [this] { events.push_back("reply yes"); },
            .exitProcess = [this](int status) { events.push_back("exit " + std::to_string(status)); },
        };
        return QuitFlow(queue, slots, std::move(dictation), std::move(application));
    }
};

TEST_F(QuitFixture, quitWhileIdleEndsAtOnceWithoutALine) {
    LogCapture log;
    auto flow = make();
    EXPECT_EQ(flow.shouldTerminate(), TerminateReply::now);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(QuitFixture, quitDuringADictationWaitsThenAnswersYes) {
    LogCapture log;
    dictating = true;
    dictationTime = 3s;
    auto flow = make();
    EXPECT_EQ(flow.shouldTerminate(), TerminateReply::later);
    EXPECT_TRUE(log.contains("quit: waiting for the dictation"));
    queue.runPending();
    queue.advanceBy(3s);
    EXPECT_EQ(events, (std::vector<std::string>{"finish dictation within 120s", "wait for encoding", "reply yes"}));
}

TEST_F(QuitFixture, anEncodingAloneAlsoDelaysTheQuit) {
    encoding = true;
    auto flow = make();
    EXPECT_EQ(flow.shouldTerminate(), TerminateReply::later);
}

TEST_F(QuitFixture, theRecordingControllerDecidesFirst) {
    slots.confirmQuit.fill([] { return TerminateReply::cancel; });
    dictating = true;
    auto flow = make();
    EXPECT_EQ(flow.shouldTerminate(), TerminateReply::cancel);
    queue.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(QuitFixture, aDictationThatNeverEndsIsLeftAfterTheLimit) {
    dictating = true;
    dictationTime = 1h;
    auto flow = make();
    flow.shouldTerminate();
    queue.runPending();
    queue.advanceBy(120s);
    EXPECT_EQ(events.back(), "reply yes");
}

TEST_F(QuitFixture, interruptStopsTheMonitorAndAsksToQuit) {
    LogCapture log;
    auto flow = make();
    flow.interruptReceived();
    EXPECT_EQ(events, (std::vector<std::string>{"stop monitor", "terminate"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"\nshutting down"}));
}

TEST_F(QuitFixture, terminateSettlesTheRecordingThenTheDictationThenExits) {
    LogCapture log;
    slots.settleRecording.fill([this](QuitFlow::Done done) {
        events.push_back("settle");
        queue.after(2s, done);
    });
    dictating = true;
    dictationTime = 1s;
    auto flow = make();
    flow.terminateReceived();
    EXPECT_TRUE(log.contains("SIGTERM: saving any recording, then quitting"));
    queue.runPending();
    queue.advanceBy(3s);
    EXPECT_EQ(events,
              (std::vector<std::string>{"settle", "finish dictation within 120s", "wait for encoding", "exit 0"}));
}

TEST_F(QuitFixture, terminateWithoutARecordingControllerStillWaitsForTheDictation) {
    auto flow = make();
    flow.terminateReceived();
    queue.runPending();
    queue.advanceBy(1s);
    EXPECT_EQ(events, (std::vector<std::string>{"finish dictation within 120s", "wait for encoding", "exit 0"}));
}

TEST_F(QuitFixture, signOutSavesTheDictationAndEndsTheRecordingFirst) {
    slots.endRecordingForSignOut.fill([this](QuitFlow::Done done) {
        events.push_back("end recording");
        done();
    });
    auto flow = make();
    bool finished = false;
    flow.beforeSignOut([&] { finished = true; });
    queue.advanceBy(1s);
    EXPECT_TRUE(finished);
    EXPECT_EQ(events, (std::vector<std::string>{"interrupt", "end recording", "finish dictation within 120s",
                                                "wait for encoding"}));
}

TEST(SettleRecordingTests, waitsForTheStartThenStopsAndWaitsForIdle) {
    ManualMainQueue queue;
    Phase phase = Phase::starting;
    queue.after(1s, [&] { phase = Phase::recording; });
    bool stopped = false;
    bool done = false;
    QuitFlow::settleRecording(
        queue, [&] { return phase; },
        [&](QuitFlow::Done finished) {
            stopped = true;
            phase = Phase::stopping;
            queue.after(2s, [&phase, finished] {
                phase = Phase::idle;
                finished();
            });
        },
        [&] { done = true; });
    queue.advanceBy(1100ms);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(done);
    queue.advanceBy(2s);
    queue.advanceBy(100ms);
    EXPECT_TRUE(done);
}

TEST(SettleRecordingTests, givesUpAfterThreeHundredChecks) {
    ManualMainQueue queue;
    bool stopped = false;
    bool done = false;
    QuitFlow::settleRecording(
        queue, [] { return Phase::starting; }, [&](QuitFlow::Done) { stopped = true; }, [&] { done = true; });
    // 30 s waiting for the start to end, then 30 s waiting for the controller to be idle.
    queue.advanceBy(59s);
    EXPECT_FALSE(done);
    queue.advanceBy(1s);
    EXPECT_TRUE(done);
    EXPECT_FALSE(stopped);
}

TEST(SettleRecordingTests, idleNeedsNoWait) {
    ManualMainQueue queue;
    bool done = false;
    QuitFlow::settleRecording(
        queue, [] { return Phase::idle; }, [](QuitFlow::Done) { FAIL() << "nothing to stop"; }, [&] { done = true; });
    EXPECT_TRUE(done);
}

} // namespace
} // namespace tovrin
