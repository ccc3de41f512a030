#pragma once

#include <cstddef>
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

// A line of the picker's list: a section's header ("Displays", "Windows") or the note that there
// is nothing to record, which the keyboard passes over, or a choice, which it stops on.
struct SourcePickerLine {
    std::string text;                  // a window's choice says its application after its title
    std::optional<std::size_t> choice; // the choice's place in the choices; none for a header
    bool operator==(const SourcePickerLine&) const = default;
};

// The lines of the list for `choices`: each run of one kind under its header.
std::vector<SourcePickerLine> sourcePickerLines(const std::vector<SourceChoice>& choices);

} // namespace tovrin
