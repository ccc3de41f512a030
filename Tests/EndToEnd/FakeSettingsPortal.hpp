#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace tovrin {

// The desktop's settings portal as a program reads its appearance: "org.freedesktop.portal.Desktop"
// on the session bus, answering Read for the colour scheme (1 prefers dark, 2 light) and
// refusing every other setting, as a portal without it does. Serves on a thread of its own.
class FakeSettingsPortal {
public:
    explicit FakeSettingsPortal(std::uint32_t colorScheme);
    ~FakeSettingsPortal();
    FakeSettingsPortal(const FakeSettingsPortal&) = delete;
    FakeSettingsPortal& operator=(const FakeSettingsPortal&) = delete;

    bool isServing() const;

private:
    void serve();

    const std::uint32_t m_colorScheme;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_owned = false;
    bool m_failed = false;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;

    friend struct SettingsPortalCallbacks;
};

} // namespace tovrin
