#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tovrin {

// Tells the key watcher when keys arriving from the server's synthetic (XTEST) keyboard are
// the program's own: while it types or pastes, and for a short grace period after, so that
// the events still in flight are not taken for the user's. Keys another client sends that
// way at any other time (a test, an on-screen keyboard) count as the user's.
// Safe from any thread.
class X11InjectionGuard {
public:
    static constexpr std::chrono::milliseconds gracePeriod{300};

    void begin() { m_active.fetch_add(1); }
    void end() {
        m_lastEnd.store(now());
        m_active.fetch_sub(1);
    }
    bool covers() const {
        if (m_active.load() > 0) return true;
        const std::int64_t lastEnd = m_lastEnd.load();
        return lastEnd != 0 && now() - lastEnd < std::chrono::nanoseconds(gracePeriod).count();
    }

private:
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::atomic<int> m_active{0};
    std::atomic<std::int64_t> m_lastEnd{0};
};

} // namespace tovrin
