#pragma once

#include <cstdint>

namespace tovrin {

// The keyboard the program hands on once the event loop comes round again (a screen laid out,
// a list made again) yields to the person: a key or a mouse button pressed after it was queued
// means they went somewhere themselves, and that wins.
class LaterFocus {
public:
    // Starts counting before the first focus is queued, so that a press whose handling queues
    // one is not counted as a later press as it goes on to the widget's parents.
    static void watchPresses();
    // Taken when the program queues its focus.
    LaterFocus();
    // Whether a key or a mouse button was pressed since: the queued focus is then dropped.
    bool overtaken() const;

private:
    std::uint64_t m_presses;
};

} // namespace tovrin
