#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

// What a screen recording records: a display (possibly naming the application it is about),
// a single window, or the windows of an application.
struct CaptureFilter {
    enum class Style { display, window, application };

    Style style = Style::display;
    std::optional<DisplayInfo> display;      // for a display filter
    std::vector<WindowInfo> includedWindows; // a window filter holds one
    std::vector<ApplicationInfo> includedApplications;
    std::vector<WindowID> excludedWindows;
    bool picked = false; // chosen by the user in the source picker

    bool operator==(const CaptureFilter&) const = default;
};

} // namespace tovrin
