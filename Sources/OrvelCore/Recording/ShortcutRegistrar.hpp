#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// System-wide recording shortcuts. Main thread only; the action runs on the main thread.
class ShortcutRegistrar {
public:
    // Holds the combination while it lives.
    class Registration {
    public:
        virtual ~Registration() = default;
    };

    virtual ~ShortcutRegistrar() = default;

    // None when the combination cannot be had (the registration logs why).
    virtual std::unique_ptr<Registration> registerShortcut(const KeyCombo& combo, std::uint32_t id,
                                                           std::function<void()> action) = 0;
};

} // namespace tovrin
