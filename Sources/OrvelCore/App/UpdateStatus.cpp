#include "OrvelCore/App/UpdateStatus.hpp"

namespace tovrin {
namespace {

UpdateStatus*& installedShared() {
    static UpdateStatus* status = nullptr;
    return status;
}

} // namespace

void UpdateStatus::apply(const UpdateEvent& event) {
    UpdateState next = nextUpdateState(m_state, event);
    if (next == m_state) return;
    m_state = std::move(next);
    changed.emit();
}

void UpdateStatus::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    changed.emit();
}

UpdateStatus& UpdateStatus::shared() {
    // Until the composition root installs one (commands, tests), a status of its own.
    static UpdateStatus fallback;
    UpdateStatus* status = installedShared();
    return status ? *status : fallback;
}

void UpdateStatus::setShared(UpdateStatus* status) {
    installedShared() = status;
}

} // namespace tovrin
