#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "OrvelCore/Platform/ModifierFlags.hpp"

namespace tovrin {

// A listen-only view of the keyboard of the whole desktop, every application's keys
// included, for the dictation key. It reports only modifier presses and releases and keeps a
// count of other key-downs: which keys were typed is never kept, reported or stored. Keys the
// program itself injects (typing or pasting dictated text) are not reported or counted.
//
// Threading: `start`, `stop`, `enable` and `isEnabled` are called on the main thread; the
// handlers run on the source's own thread, in the order the keys happened, and must return
// at once. `currentFlags` and `keyDownCount` may be called from any thread.
class KeyEventSource {
public:
    // One modifier key went down or came up.
    struct ModifierEvent {
        std::uint16_t keyCode = 0;     // the key's code in the settings' numbering (62: right Ctrl)
        ModifierFlags::Mask flags = 0; // the modifiers held after the change
        std::uint32_t keyDowns = 0;    // non-modifier key-downs counted before this event
    };

    struct Handlers {
        std::function<void(const ModifierEvent&)> onModifierEvent;
        // The source stopped reporting by itself (for example, the display connection was
        // lost); the reason is a few words for the log.
        std::function<void(const std::string& reason)> onDisabled;
    };

    virtual ~KeyEventSource() = default;

    // Starts listening. Throws KeyEventSourceError when the keyboard cannot be watched.
    virtual void start(Handlers handlers) = 0;
    virtual void stop() = 0;

    // True while the source reports keys.
    virtual bool isEnabled() const = 0;
    // Tries to report keys again after the source stopped; true when it reports.
    virtual bool enable() = 0;

    // The modifiers held now, all keyboards together.
    virtual ModifierFlags::Mask currentFlags() const = 0;
    // The count of non-modifier key-downs so far.
    virtual std::uint32_t keyDownCount() const = 0;
    // True while another program keeps keys from reaching the source (a secure input mode).
    virtual bool isSecureInputActive() const = 0;
};

class KeyEventSourceError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
