#pragma once

#include <cstdint>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The state of the agenda's day-flap entrance animation: armed each time the recordings
// window comes up from hidden, consumed when the agenda has played it or the user went
// elsewhere. The views read `epoch` to tell one entrance from the next. Main thread only.
class CalendarFlapEntrance {
public:
    // Stops the entrance: nothing is pending any more and it counts as played.
    void cancel() {
        started = false;
        consumed = true;
        pending = false;
        changed.emit();
    }

    // Starts a new entrance for the window that just came up.
    void arm(const void* window) {
        started = false;
        this->window = window;
        consumed = false;
        pending = true;
        ++epoch;
        changed.emit();
    }

    std::uint64_t epoch = 0;
    bool pending = true;
    bool consumed = false;
    bool started = false;
    const void* window = nullptr; // only compared, never followed
    Signal<> changed;
};

} // namespace tovrin
