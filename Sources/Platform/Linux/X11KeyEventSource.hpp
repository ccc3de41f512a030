#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "OrvelCore/Platform/KeyEventSource.hpp"
#include "Platform/Linux/X11InjectionGuard.hpp"
#include "Platform/Linux/X11KeyCodes.hpp"
#include "Platform/Linux/XlibThread.hpp"

namespace tovrin {

// The dictation key watcher on X11: raw key events of every keyboard (XInput 2.2), read on
// the root window without grabbing anything, so every application keeps its keys. Only
// modifier presses and releases are reported and other key-downs counted; the keys the
// program itself sends through XTEST are left out while `guard` covers them.
class X11KeyEventSource final : public KeyEventSource {
public:
    explicit X11KeyEventSource(X11InjectionGuard& guard);
    ~X11KeyEventSource() override;

    void start(Handlers handlers) override;
    void stop() override;
    bool isEnabled() const override;
    bool enable() override;
    ModifierFlags::Mask currentFlags() const override;
    std::uint32_t keyDownCount() const override { return m_keyDowns.load(); }
    bool isSecureInputActive() const override { return false; }

private:
    // What a keycode is to the watcher.
    struct KeyInfo {
        std::optional<X11KeyCodes::ModifierKey> modifier;
        bool lockOrMode = false;
    };

    void open(); // throws KeyEventSourceError
    void handle(Display* display, XEvent& event);
    void readKeyboard(Display* display); // keycode table and the XTEST devices (on the thread)
    ModifierFlags::Mask flagsOf(const std::bitset<256>& pressed) const;

    X11InjectionGuard& m_guard;
    Handlers m_handlers;
    std::unique_ptr<XlibThread> m_thread;
    int m_inputOpcode = -1;
    int m_keyboardEvent = -1; // the XKB extension's event type, told of layout changes

    // Written on the thread while reading the keyboard, read by any thread.
    mutable std::mutex m_tableMutex;
    std::array<KeyInfo, 256> m_keys{};
    std::set<int> m_xtestDevices;

    std::bitset<256> m_pressed; // modifier keycodes held, as the events told (thread only)
    std::atomic<ModifierFlags::Mask> m_flags{0};
    std::atomic<std::uint32_t> m_keyDowns{0};
};

} // namespace tovrin
