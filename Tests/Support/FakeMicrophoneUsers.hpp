#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "OrvelCore/Platform/MicrophoneUsers.hpp"

namespace tovrin {

// The applications a test says are recording. `change` tells the listener, as the sound
// server's events do.
class FakeMicrophoneUsers final : public MicrophoneUsers {
public:
    void start(std::function<void()> onChange) override {
        std::lock_guard guard(m_mutex);
        m_onChange = std::move(onChange);
        ++starts;
    }

    std::set<std::string> current() override {
        std::lock_guard guard(m_mutex);
        ++reads;
        return m_users;
    }

    void set(std::set<std::string> users) {
        std::function<void()> onChange;
        {
            std::lock_guard guard(m_mutex);
            m_users = std::move(users);
            onChange = m_onChange;
        }
        if (onChange) onChange();
    }

    std::atomic<int> starts = 0;
    std::atomic<int> reads = 0;

private:
    std::mutex m_mutex;
    std::set<std::string> m_users;
    std::function<void()> m_onChange;
};

} // namespace tovrin
