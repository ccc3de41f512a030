#pragma once

#include <memory>
#include <stop_token>

#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// What a command that waits for asynchronous work needs: a Qt core application and the main
// queue on its event loop. Made on the main thread when the command runs.
class CommandProgram {
public:
    CommandProgram();
    ~CommandProgram();
    CommandProgram(const CommandProgram&) = delete;
    CommandProgram& operator=(const CommandProgram&) = delete;

    MainQueue& queue();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Lets the background work of a command finish before its main queue goes: a worker that
// still posts to a queue that is gone would crash the process on its way out. Bounded.
void settleBackgroundWork(MainQueue& queue) noexcept;

// Turns Ctrl-C into a stop request while it lives: a SIGINT handler notes the signal on
// whichever thread it arrives, and a thread of its own then asks `stop` to stop and puts the
// previous handling back, so that a second Ctrl-C ends a command that is stuck. A process
// that was started with SIGINT ignored keeps ignoring it. The previous signal handling comes
// back when the watch goes, too. One watch at a time.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    std::stop_token token() const { return m_stop.get_token(); }

private:
    struct Parts;
    std::stop_source m_stop;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tovrin
