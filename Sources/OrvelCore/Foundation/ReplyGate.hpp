#pragma once

#include <memory>
#include <mutex>

#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// Lets a detached worker thread hand its answer to the main queue only while the object
// that started it still exists. The owner holds the gate, which closes when the owner goes
// (or when told to); a worker holds a `Pass`. A post through a closed gate does nothing, and
// a task posted while it was open is dropped if the gate closed before the task ran.
//
// Checking and posting happen under one lock that closing takes too, so an owner that goes
// while a worker is posting waits for that post, and no post starts once it has gone: the
// queue may go right after the owner. The queue a pass posts to must outlive the gate.
class ReplyGate {
    struct State {
        std::recursive_mutex mutex; // a queue that runs a task inside `post` locks it again
        bool open = true;
    };

public:
    ReplyGate() = default;
    ~ReplyGate();
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;

    // From now on every pass posts nothing, and tasks already posted do not run.
    void close();

    // What a worker keeps; copies freely and outlives the gate harmlessly. Any thread.
    class Pass {
    public:
        // Posts `task` to `queue` unless the gate has closed; false when it has.
        bool post(MainQueue& queue, MainQueue::Task task) const;
        bool open() const;

    private:
        friend class ReplyGate;
        explicit Pass(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };
    Pass pass() const { return Pass(m_state); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace tovrin
