#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tovrin {

// The titles of the windows mapped on the test session's X server (every level of the tree,
// so it does not matter whether a window manager reparents them).
std::vector<std::string> mappedWindowTitles();

// Waits until a window with exactly this title is mapped, or until `present` is false, until
// none is. False when time ran out.
bool waitForWindowTitled(const std::string& title, bool present = true,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace tovrin
