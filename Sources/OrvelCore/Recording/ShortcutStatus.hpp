#pragma once

#include <functional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// Which recording shortcuts another application holds, and whether the settings window is
// recording a new shortcut (a shortcut pressed meanwhile goes to `heard` instead of its
// action). One instance, made by the composition root. Main thread only.
class ShortcutStatus {
public:
    void publish() { changed.emit(); }

    bool capturing = false;
    std::function<void(const KeyCombo&)> heard;
    bool recordTaken = false;
    bool audioTaken = false;
    bool pickTaken = false;

    Signal<> changed;
};

} // namespace tovrin
