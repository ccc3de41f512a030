#include "OrvelCore/App/QuitFlow.hpp"

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

// Checks `keepWaiting` up to `checksLeft` times, `step` apart, then calls `done`.
void waitWhile(MainQueue& mainQueue, std::function<bool()> keepWaiting, int checksLeft, std::chrono::milliseconds step,
               QuitFlow::Done done) {
    if (checksLeft <= 0 || !keepWaiting()) {
        done();
        return;
    }
    mainQueue.after(step, [&mainQueue, keepWaiting = std::move(keepWaiting), checksLeft, step, done = std::move(done)] {
        waitWhile(mainQueue, keepWaiting, checksLeft - 1, step, done);
    });
}

} // namespace

QuitFlow::QuitFlow(MainQueue& mainQueue, DaemonSlots slots, Dictation dictation, Application application)
    : m_mainQueue(mainQueue)
    , m_slots(std::move(slots))
    , m_dictation(std::move(dictation))
    , m_application(std::move(application)) {}

QuitFlow::~QuitFlow() {
    m_alive.reset();
}

void QuitFlow::finishDictation(Done done) {
    auto waitForEncoding = [this, done = std::move(done)] {
        if (m_dictation.waitForEncoding)
            m_dictation.waitForEncoding(done);
        else
            done();
    };
    if (m_dictation.finishForQuit)
        m_dictation.finishForQuit(dictationLimit, waitForEncoding);
    else
        waitForEncoding();
}

TerminateReply QuitFlow::shouldTerminate() {
    if (m_slots.confirmQuit.isFilled()) {
        const TerminateReply reply = m_slots.confirmQuit();
        if (reply != TerminateReply::now) return reply;
    }
    const bool idle = !m_dictation.isIdle || m_dictation.isIdle();
    const bool encoding = m_dictation.isEncoding && m_dictation.isEncoding();
    if (idle && !encoding) return TerminateReply::now;
    Log::info("quit: waiting for the dictation");
    m_mainQueue.post([this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        finishDictation([this, alive] {
            if (!alive.expired() && m_application.replyTerminate) m_application.replyTerminate();
        });
    });
    return TerminateReply::later;
}

void QuitFlow::beforeQuit(Done done) {
    finishDictation(std::move(done));
}

void QuitFlow::beforeSignOut(Done done) {
    if (m_dictation.interruptForSignOut) m_dictation.interruptForSignOut();
    auto rest = [this, done = std::move(done)] { finishDictation(done); };
    if (m_slots.endRecordingForSignOut.isFilled())
        m_slots.endRecordingForSignOut(rest);
    else
        rest();
}

void QuitFlow::interruptReceived() {
    Log::info("\nshutting down");
    if (m_application.stopHotkeyMonitor) m_application.stopHotkeyMonitor();
    if (m_application.requestTerminate) m_application.requestTerminate();
}

void QuitFlow::terminateReceived() {
    Log::info("SIGTERM: saving any recording, then quitting");
    auto rest = [this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        finishDictation([this, alive] {
            if (!alive.expired() && m_application.exitProcess) m_application.exitProcess(0);
        });
    };
    m_mainQueue.post([this, alive = std::weak_ptr(m_alive), rest] {
        if (alive.expired()) return;
        if (m_slots.settleRecording.isFilled())
            m_slots.settleRecording(rest);
        else
            rest();
    });
}

void QuitFlow::settleRecording(MainQueue& mainQueue, std::function<RecordingPhase()> state,
                               std::function<void(Done)> stop, Done done) {
    auto afterStop = [&mainQueue, state, done] {
        waitWhile(
            mainQueue, [state] { return state() != RecordingPhase::idle; }, settleChecks, settleStep, done);
    };
    waitWhile(
        mainQueue, [state] { return state() == RecordingPhase::starting; }, settleChecks, settleStep,
        [state, stop, afterStop] {
            if (state() == RecordingPhase::recording)
                stop(afterStop);
            else
                afterStop();
        });
}

} // namespace tovrin
