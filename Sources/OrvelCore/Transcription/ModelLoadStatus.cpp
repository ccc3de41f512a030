#include "OrvelCore/Transcription/ModelLoadStatus.hpp"

#include <cmath>

namespace tovrin {

std::string ModelLoadStatus::State::text() const {
    switch (phase.kind) {
    case Phase::Case::downloading:
        if (!phase.fraction) return "downloading " + modelID + "\u2026";
        return "downloading " + modelID + "\u2026 " +
               std::to_string(static_cast<long long>(std::floor(100 * *phase.fraction))) + "%";
    case Phase::Case::loading: return "loading " + modelID + "\u2026";
    case Phase::Case::failed: return "couldn't load " + modelID;
    }
    return modelID;
}

void ModelLoadStatus::setCurrent(std::optional<State> state) {
    if (state == m_current) return;
    m_current = std::move(state);
    changed.emit();
}

} // namespace tovrin
