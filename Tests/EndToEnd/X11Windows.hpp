#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tovrin {

// The titles of the windows mapped on the test session's X server (every level of the tree,
// so it does not matter whether a window manager reparents them).
std::vector<std::string> mappedWindowTitles();

// The id of a window mapped with exactly this title (the application's own window, not a
// window manager's frame round it); 0 when none is.
unsigned long mappedWindowTitled(const std::string& title);

// Waits until a window with exactly this title is mapped, or until `present` is false, until
// none is. False when time ran out.
bool waitForWindowTitled(const std::string& title, bool present = true,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace tovrin
