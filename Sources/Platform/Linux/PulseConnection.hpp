#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace tovrin {

// One connection to the sound server with its own event thread (libpulse's threaded main
// loop). Every libpulse call goes through `withContext`, which holds the loop's lock and
// connects (again) when the connection is not ready.
//
// Threading: `withContext` and `observe` may be called from any thread except the loop's
// own (the stream and subscription callbacks run there, with the lock held, and must not
// call back in). Blocking: `withContext` waits for the server while it connects.
class PulseConnection {
public:
    explicit PulseConnection(std::string applicationName = "Tovrin");
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Runs `body` with the lock held and a ready context. Throws AudioSourceError
    // (serverUnavailable) when the server cannot be reached.
    void withContext(const std::function<void(pa_context*)>& body);

    // Waits, with the lock held (inside `withContext`), until the operation is done; takes
    // ownership of it.
    void wait(pa_operation* operation);

    pa_threaded_mainloop* loop() const { return m_loop.get(); }

    // What an observer hears of: the devices and the server's defaults, or the recording
    // streams (a stream that starts, ends, is corked or moves).
    enum class Events { devices, recordingStreams };

    // Calls `onChange` on the loop thread whenever one of those `events` happens.
    [[nodiscard]] Connection observe(std::function<void()> onChange, Events events = Events::devices);

private:
    // The loop's thread is stopped before the loop is freed.
    struct LoopDeleter {
        void operator()(pa_threaded_mainloop* loop) const;
    };
    // The context's callbacks are cleared and it is disconnected before its last reference
    // goes; the loop's lock must be held.
    struct ContextDeleter {
        void operator()(pa_context* context) const;
    };

    void connectLocked();
    void subscribeLocked();
    void notifyChange(Events events);

    std::string m_applicationName;
    std::unique_ptr<pa_threaded_mainloop, LoopDeleter> m_loop;
    std::unique_ptr<pa_context, ContextDeleter> m_context; // under the loop's lock
    std::mutex m_observersMutex;
    std::uint64_t m_lastObserver = 0;
    struct Observer {
        std::uint64_t id;
        Events events;
        std::function<void()> onChange;
    };
    std::vector<Observer> m_observers;
    bool m_subscribed = false; // under the loop's lock
};

} // namespace tovrin
