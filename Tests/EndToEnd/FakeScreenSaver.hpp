#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "EndToEnd/SessionBusService.hpp"

namespace tovrin {

// The desktop's screen saver as a program asks it to stay off: "org.freedesktop.ScreenSaver" on
// the session bus, answering Inhibit with a new cookie and taking UnInhibit, each call noted.
// Serves on a thread of its own.
class FakeScreenSaver {
public:
    struct Call {
        std::string method; // "Inhibit" or "UnInhibit"
        std::string application;
        std::string reason;
        std::uint32_t cookie = 0;
    };

    FakeScreenSaver();
    ~FakeScreenSaver();
    FakeScreenSaver(const FakeScreenSaver&) = delete;
    FakeScreenSaver& operator=(const FakeScreenSaver&) = delete;

    bool isServing() const;
    std::vector<Call> calls() const;
    // Waits until `done` holds for the calls so far.
    bool waitFor(const std::function<bool(const std::vector<Call>&)>& done, std::chrono::milliseconds timeLimit);

private:
    void answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_lastCookie = 0;
    std::vector<Call> m_calls;
    SessionBusService m_service; // last: it answers into the members above
};

} // namespace tovrin
