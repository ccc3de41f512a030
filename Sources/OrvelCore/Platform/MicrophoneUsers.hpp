#pragma once

#include <functional>
#include <set>
#include <string>

namespace tovrin {

// Which applications take audio input now, for noticing calls. On Linux these are the sound
// server's recording streams that run (not corked) on a real input (not a monitor of an
// output), named by their application's identity; this program's own streams are left out.
//
// Threading: `start` and `current` are called on the main thread; `current` blocks briefly on
// the sound server and never fails (an unreachable server gives no users). `onChange` is
// called on the main thread.
class MicrophoneUsers {
public:
    virtual ~MicrophoneUsers() = default;

    // Begins listening; `onChange` hears of a change of the recording streams at once.
    virtual void start(std::function<void()> onChange) = 0;

    // The bundle identifiers (or, for applications the identity table does not know, the
    // desktop-file ids or binaries) of the applications recording now.
    virtual std::set<std::string> current() = 0;
};

} // namespace tovrin
