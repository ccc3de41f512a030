#pragma once

#include "OrvelCore/App/UpdateState.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// The observable update state that the menus and the recordings home footer show, and
// whether a recording keeps an update from installing (`busy`, set by the recording
// controller). One application-wide instance, made by the composition root and reached
// through `shared`. Main thread only.
class UpdateStatus {
public:
    const UpdateState& state() const { return m_state; }
    bool busy() const { return m_busy; }

    // Moves to the next state for `event`; publishes only a change.
    void apply(const UpdateEvent& event);
    void setBusy(bool busy);

    Signal<> changed;

    static UpdateStatus& shared();
    static void setShared(UpdateStatus* status);

private:
    UpdateState m_state;
    bool m_busy = false;
};

} // namespace tovrin
