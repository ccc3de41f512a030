#pragma once

#include <string>

#include "OrvelCore/Platform/KeyEventSource.hpp"

namespace tovrin {

// A key watcher driven by the test: `modifier` reports a modifier change the way the real
// watcher's thread would (the handler only hops to the main queue), `typeKey` counts a
// key-down. The held flags follow the reported events unless a test sets them directly.
class FakeKeyEventSource final : public KeyEventSource {
public:
    void start(Handlers newHandlers) override {
        startCount += 1;
        if (failStart) throw KeyEventSourceError("no display");
        handlers = std::move(newHandlers);
        enabled = true;
        started = true;
    }
    void stop() override {
        started = false;
        enabled = false;
    }
    bool isEnabled() const override { return enabled; }
    bool enable() override {
        enableCount += 1;
        enabled = enableSucceeds;
        return enabled;
    }
    ModifierFlags::Mask currentFlags() const override { return flags; }
    std::uint32_t keyDownCount() const override { return keyDowns; }
    bool isSecureInputActive() const override { return secureInput; }

    void modifier(std::uint16_t keyCode, ModifierFlags::Mask newFlags) {
        flags = newFlags;
        if (handlers.onModifierEvent) handlers.onModifierEvent({keyCode, newFlags, keyDowns});
    }
    void typeKey() { keyDowns += 1; }
    // The watcher stops by itself and says so.
    void disable(const std::string& reason) {
        enabled = false;
        if (handlers.onDisabled) handlers.onDisabled(reason);
    }

    Handlers handlers;
    bool started = false;
    bool enabled = false;
    bool failStart = false;
    bool enableSucceeds = true;
    bool secureInput = false;
    int startCount = 0;
    int enableCount = 0;
    ModifierFlags::Mask flags = 0;
    std::uint32_t keyDowns = 0;
};

} // namespace tovrin
