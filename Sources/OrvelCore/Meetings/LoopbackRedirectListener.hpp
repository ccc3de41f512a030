#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

// The end of a browser sign-in: a small HTTP server on the loopback interface that waits for
// the one redirect carrying the flow's `state`. It listens on a port the system picks, on
// 127.0.0.1 and on ::1 with the same port where the machine has IPv6 loopback. Only a GET of
// "/" whose `state` matches completes the flow; anything else is answered 404 at once and the
// wait goes on. Connections are served side by side; each request may take 5 s and 8 KiB at
// most, and at most 64 wait at a time (the oldest gives way). After the redirect, or a cancel,
// the sockets close.
//
// Threading: any thread; the completion runs once, on the listener's own thread.
class LoopbackRedirectListener {
public:
    // What the redirect brought: the code, or the provider's refusal.
    using Completion = std::function<void(Result<std::string> code)>;

    LoopbackRedirectListener();
    ~LoopbackRedirectListener(); // cancels and waits for the thread
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    // Binds the sockets and gives the base address ("http://127.0.0.1:<port>/", or the
    // bracketed IPv6 form when only that is available). Throws std::runtime_error.
    std::string start();

    // Waits, on a thread of its own, for the redirect of the flow with this `state`.
    void accept(std::string state, Completion completion);

    // Ends the wait: a pending flow fails with CancellationError.
    void cancel();

    int port() const { return m_port; }

private:
    void serve();
    // Answers one connection's whole request head; true when it completed the flow.
    bool answer(int connection, const std::string& request);
    void finish(Result<std::string> result);

    FileDescriptor m_ipv4;
    FileDescriptor m_ipv6;
    FileDescriptor m_wakeRead;
    FileDescriptor m_wakeWrite;
    int m_port = 0;
    std::string m_state;
    std::mutex m_mutex;
    Completion m_completion;
    std::atomic<bool> m_cancelled = false;
    std::thread m_thread;
};

// The provider sent the user back without a code ("access_denied" and the like).
class AuthorizationRefused final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
