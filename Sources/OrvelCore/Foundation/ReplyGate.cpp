#include "OrvelCore/Foundation/ReplyGate.hpp"

namespace tovrin {

ReplyGate::ReplyGate(MainQueue& queue)
    : m_queue(queue)
    , m_state(std::make_shared<State>()) {
    m_state->queue = &queue;
}

ReplyGate::~ReplyGate() { close(); }

void ReplyGate::close() {
    std::lock_guard lock(m_state->mutex);
    m_state->queue = nullptr;
}

bool ReplyGate::Pass::post(MainQueue::Task task) const {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->queue) return false;
    m_state->queue->post([state = m_state, task = std::move(task)] {
        if (!Pass(state).open()) return;
        task();
    });
    return true;
}

bool ReplyGate::Pass::open() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->queue != nullptr;
}

} // namespace tovrin
