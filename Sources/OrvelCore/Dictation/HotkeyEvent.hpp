#pragma once

namespace tovrin {

// What the dictation key reports to the dictation controller, in the order a hold goes
// through them.
enum class HotkeyEvent {
    armed,     // the trigger went down cleanly; a hold may follow
    pressed,   // dictation starts: held long enough, or the second press of a double press
    released,  // dictation ends and its text is delivered
    cancelled, // the press is abandoned; nothing is delivered
    locked,    // a double press became hands-free dictation; it goes on after the key is let go
};

} // namespace tovrin
