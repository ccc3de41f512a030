#pragma once

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tovrin {

// Brings signals into the main loop: a handler that only writes the signal's number into a
// pipe, whose other end the Qt event loop watches, so `onSignal` runs on the main thread as
// an ordinary event. The signals are not blocked, so programs started later get them as
// usual. One at a time per process; made on the main thread after the application object.
// The former handlers come back when it goes.
class SignalPipe {
public:
    SignalPipe(std::vector<int> signalNumbers, std::function<void(int signalNumber)> onSignal);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tovrin
