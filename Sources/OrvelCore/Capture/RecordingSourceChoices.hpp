#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/CaptureFilter.hpp"

namespace tovrin {

// One thing the source picker offers: a display or a window, with the filter that
// records it (marked as picked).
struct SourceChoice {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    std::string title;
    std::string subtitle; // the window's application; empty for a display
    CaptureFilter filter;
};

// What the picker lists: the displays in the system's order (none in windows-only mode),
// then the ordinary windows on screen from the top of the stack down, leaving out this
// program's own windows (`ownProcess`) and windows of no size.
std::vector<SourceChoice> recordingSourceChoices(const ShareableContent& content, bool windowsOnly,
                                                 std::optional<int> ownProcess);

} // namespace tovrin
