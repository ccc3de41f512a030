#pragma once

#include "OrvelCore/MenuBar/IndicatorPanel.hpp"
#include "OrvelUI/MenuBar/FloatingIndicatorPanel.hpp"

namespace tovrin {

// The indicators' shared surfaces on this desktop, made once by the composition root: Qt's
// screens, floating panels that host the indicator's view (movable for the recording pill),
// and the theme's reduce-motion setting. Main thread only; outlives every indicator.
class QtIndicatorSurfaces {
public:
    QtIndicatorSurfaces();
    QtIndicatorSurfaces(const QtIndicatorSurfaces&) = delete;
    QtIndicatorSurfaces& operator=(const QtIndicatorSurfaces&) = delete;

    IndicatorSurfaces& surfaces() { return m_surfaces; }

private:
    QtScreenLayout m_layout;
    IndicatorSurfaces m_surfaces;
};

} // namespace tovrin
