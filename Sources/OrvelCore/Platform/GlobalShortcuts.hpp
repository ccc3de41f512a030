#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// System-wide key combinations: while a grab lives, pressing its combination anywhere on
// the desktop runs its press handler, and letting it go its release handler (held keys do
// not repeat the press). Dropping the grab gives the combination back.
//
// Threading: `grab` and dropping a grab happen on the main thread; the handlers run on the
// facility's own thread and must return at once.
class GlobalShortcuts {
public:
    class Grab {
    public:
        virtual ~Grab() = default;
    };

    virtual ~GlobalShortcuts() = default;

    // Throws GlobalShortcutError when the combination cannot be had (another application
    // holds it, or the desktop offers no shortcuts).
    virtual std::unique_ptr<Grab> grab(const KeyCombo& combo, std::function<void()> onPress,
                                       std::function<void()> onRelease) = 0;
};

class GlobalShortcutError final : public std::runtime_error {
public:
    // `status` is the facility's own code (for X11, BadAccess is 10).
    GlobalShortcutError(int status, const std::string& what)
        : std::runtime_error(what)
        , m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace tovrin
