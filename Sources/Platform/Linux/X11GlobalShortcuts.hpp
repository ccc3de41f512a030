#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "OrvelCore/Platform/GlobalShortcuts.hpp"

struct xcb_connection_t;

namespace tovrin {

// System-wide shortcuts on X11: a passive key grab on the root window for each
// combination, once for every state of Num Lock and Caps Lock so the shortcut works with
// either on. The X server refuses a grab another client holds (BadAccess), which is how a
// shortcut taken by another application shows. Presses and releases are read on the
// facility's own thread; a held key's auto-repeat is not a new press.
class X11GlobalShortcuts final : public GlobalShortcuts {
public:
    X11GlobalShortcuts();
    ~X11GlobalShortcuts() override;

    std::unique_ptr<Grab> grab(const KeyCombo& combo, std::function<void()> onPress,
                               std::function<void()> onRelease) override;

private:
    struct Entry {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::function<void()> onPress;
        std::function<void()> onRelease;
        bool down = false;
    };
    class X11Grab;

    void run();
    void release(std::uint64_t id);
    std::uint16_t lockVariant(int index) const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    int m_wake = -1;
    std::uint16_t m_altMask = 0;
    std::uint16_t m_superMask = 0;
    std::uint16_t m_numLockMask = 0;
    std::mutex m_mutex;
    std::map<std::uint64_t, Entry> m_entries;
    std::uint64_t m_lastID = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace tovrin
