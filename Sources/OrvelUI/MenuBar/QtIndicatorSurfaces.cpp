#include "OrvelUI/MenuBar/QtIndicatorSurfaces.hpp"

#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelUI/MenuBar/FloatingTranscriptPanel.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"

namespace tovrin {

QtIndicatorSurfaces::QtIndicatorSurfaces() {
    m_surfaces.screens = &m_layout;
    m_surfaces.appearance = &ThemeEnvironment::current().appearance();
    m_surfaces.makePanel = [](RecordingIndicator& indicator) -> std::unique_ptr<IndicatorPanel> {
        return std::make_unique<FloatingIndicatorPanel>(
            indicator, indicator.placement() == RecordingIndicator::Placement::recording);
    };
    m_surfaces.makeTranscriptPanel = [](RecordingIndicator&) -> std::unique_ptr<TranscriptPanel> {
        return std::make_unique<FloatingTranscriptPanel>();
    };
}

} // namespace tovrin
