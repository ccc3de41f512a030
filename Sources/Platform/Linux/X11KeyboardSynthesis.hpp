#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OrvelCore/Platform/KeyboardSynthesis.hpp"
#include "Platform/Linux/X11InjectionGuard.hpp"
#include "Platform/Linux/XlibThread.hpp"

namespace tovrin {

// Synthetic keys through the XTEST extension, sent on the facility's own thread in the
// order they were asked for. Text is typed through keycodes the keyboard does not use, each
// lent to one character's keysym, so any character can be typed whatever the layout. A lent
// keycode keeps its character while applications may still be reading keys typed with it
// (many read the keyboard mapping only when they handle a key), and all are given back once
// typing has been idle for a second. The paste keystroke is Ctrl+V, or
// Ctrl+Shift+V when the focused window belongs to a terminal emulator (told by WM_CLASS).
// While keys are sent, `guard` tells the key watcher they are the program's own.
class X11KeyboardSynthesis final : public KeyboardSynthesis {
public:
    explicit X11KeyboardSynthesis(X11InjectionGuard& guard);
    ~X11KeyboardSynthesis() override;

    bool postPaste() override;
    bool type(std::u16string_view text) override;

    // True when the window class names a terminal emulator ("xterm", "gnome-terminal", ...).
    static bool isTerminalClass(const std::string& windowClass);

private:
    // An unused keycode lent to one character at a time (thread only).
    struct Spare {
        int keycode = 0;
        unsigned long keysym = 0; // NoSymbol while free
        std::chrono::steady_clock::time_point lastUse{};
    };

    bool usable() const;
    void typeNow(Display* display, const std::u32string& text);
    void pasteNow(Display* display);
    void giveBackKeycodes(Display* display);

    X11InjectionGuard& m_guard;
    std::unique_ptr<XlibThread> m_thread;
    std::atomic<bool> m_ready{false};
    std::atomic<std::size_t> m_spareCount{0};
    std::vector<Spare> m_spares; // thread only, filled before `m_ready`
    std::chrono::steady_clock::time_point m_lastTyping{};
};

} // namespace tovrin
