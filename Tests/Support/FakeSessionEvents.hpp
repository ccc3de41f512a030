#pragma once

#include <mutex>
#include <optional>

#include "OrvelCore/Platform/SessionEvents.hpp"

namespace tovrin {

// Session announcements the test sends; `emit` calls the handlers on the caller's thread,
// standing in for the backend thread.
class FakeSessionEvents final : public SessionEvents {
public:
    Connection subscribe(std::function<void(Event)> handler) override {
        std::lock_guard lock(m_mutex);
        return m_events.connect(std::move(handler));
    }
    std::optional<bool> lockedHint() override {
        std::lock_guard lock(m_mutex);
        return m_locked;
    }

    void emit(Event event) {
        std::lock_guard lock(m_mutex);
        m_events.emit(event);
    }
    void setLocked(std::optional<bool> locked) {
        std::lock_guard lock(m_mutex);
        m_locked = locked;
    }
    std::size_t subscriberCount() {
        std::lock_guard lock(m_mutex);
        return m_events.slotCount();
    }

private:
    std::recursive_mutex m_mutex;
    Signal<Event> m_events;
    std::optional<bool> m_locked;
};

} // namespace tovrin
