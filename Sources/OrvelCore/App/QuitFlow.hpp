#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "OrvelCore/App/DaemonSlots.hpp"
#include "OrvelCore/App/TerminateReply.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// How the application ends without losing work: a normal quit (menu, SIGINT), SIGTERM, and
// the account's sign-out, which keeps the process but must not leave a dictation or a
// recording half done. A running dictation may finish and be stored, audio being encoded is
// awaited and a running recording is saved. Main thread only; the waits never block it.
class QuitFlow {
public:
    using Done = std::function<void()>;

    // The recording controller's state as the settle step reads it.
    enum class RecordingPhase { idle, starting, recording, stopping };

    // What the flow needs of the dictation controller and the dictation keeper. Empty
    // members stand for parts this build does not have: idle, nothing to wait for.
    struct Dictation {
        std::function<bool()> isIdle;
        std::function<void(std::chrono::seconds limit, Done done)> finishForQuit;
        std::function<void()> interruptForSignOut; // a dictation being transcribed is saved, not pasted
        std::function<bool()> isEncoding;
        std::function<void(Done done)> waitForEncoding;
    };

    struct Application {
        std::function<void()> stopHotkeyMonitor;
        std::function<void()> requestTerminate; // asks the application to quit (it calls `shouldTerminate`)
        std::function<void()> replyTerminate;   // answers a quit that was answered `later` with yes
        std::function<void(int status)> exitProcess;
    };

    static constexpr std::chrono::seconds dictationLimit{120};
    static constexpr std::chrono::milliseconds settleStep{100};
    static constexpr int settleChecks = 300;

    QuitFlow(MainQueue& mainQueue, DaemonSlots slots, Dictation dictation, Application application);
    ~QuitFlow();
    QuitFlow(const QuitFlow&) = delete;
    QuitFlow& operator=(const QuitFlow&) = delete;

    // The quit handler: asks the recording controller, then lets a dictation finish.
    TerminateReply shouldTerminate();
    // Awaited by the recording controller before it lets the application quit.
    void beforeQuit(Done done);
    // Awaited by the account before it signs out.
    void beforeSignOut(Done done);
    // The signal handlers, on the main queue.
    void interruptReceived();
    void terminateReceived();

    // The recording settle step of SIGTERM: waits while the recording starts, stops a running
    // one, then waits until the controller is idle; each wait gives up after 300 checks 0.1 s apart.
    static void settleRecording(MainQueue& mainQueue, std::function<RecordingPhase()> state,
                                std::function<void(Done)> stop, Done done);

private:
    void finishDictation(Done done);

    MainQueue& m_mainQueue;
    DaemonSlots m_slots;
    Dictation m_dictation;
    Application m_application;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
