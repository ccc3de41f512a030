#pragma once

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// Whether a recording or a meeting launch is under way: a downloaded update is not installed
// while `busy` is true. One instance, made by the composition root. Main thread only.
class UpdateStatus {
public:
    bool busy() const { return m_busy; }
    void setBusy(bool busy) {
        m_busy = busy;
        ++publications;
        changed.emit();
    }

    int publications = 0;
    Signal<> changed;

private:
    bool m_busy = false;
};

} // namespace tovrin
