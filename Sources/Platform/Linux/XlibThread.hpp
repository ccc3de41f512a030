#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace tovrin {

// One connection to the X server used by one thread only, which reads its events and runs
// the work handed to it, in order. A lost connection ends the thread (it never ends the
// process) and is reported once through `onLost`.
class XlibThread {
public:
    using Work = std::function<void(Display*)>;
    using EventHandler = std::function<void(Display*, XEvent&)>;

    // Opens the display named by DISPLAY. Throws std::runtime_error when it cannot.
    XlibThread(std::string name, EventHandler onEvent = {}, std::function<void()> onLost = {});
    ~XlibThread();
    XlibThread(const XlibThread&) = delete;
    XlibThread& operator=(const XlibThread&) = delete;

    // Runs the work on the thread after the work posted before it.
    void post(Work work);
    // Runs the work on the thread once `delay` has passed (after the work due before it).
    void postAfter(std::chrono::milliseconds delay, Work work);
    // Runs the work on the thread and waits for it; false when the connection is lost or the
    // work did not finish in time (it may still run later).
    bool call(Work work, std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

    bool isConnected() const { return !m_lost.load(); }

private:
    struct Shared;
    void run();

    std::shared_ptr<Shared> m_shared;
    EventHandler m_onEvent;
    std::function<void()> m_onLost;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace tovrin
