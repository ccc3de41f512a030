#include "OrvelCore/Foundation/ReplyGate.hpp"

namespace tovrin {

ReplyGate::~ReplyGate() { close(); }

void ReplyGate::close() {
    std::lock_guard lock(m_state->mutex);
    m_state->open = false;
}

bool ReplyGate::Pass::post(MainQueue& queue, MainQueue::Task task) const {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->open) return false;
    queue.post([state = m_state, task = std::move(task)] {
        if (Pass(state).open()) task();
    });
    return true;
}

bool ReplyGate::Pass::open() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->open;
}

} // namespace tovrin
