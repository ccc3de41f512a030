// An X server of a size the test chooses, beside the test session's own, for tests of how
// windows sit on screens of other sizes; and a panel on it, as a desktop's task bar is.
#pragma once

#include <xcb/xcb.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Support/BackgroundProcess.hpp"

namespace tovrin {

// Xvfb on a free display for as long as the object lives.
class PrivateDisplay {
public:
    PrivateDisplay(int width, int height, const std::filesystem::path& folder);
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return m_name; }
    // Why there is no server to start (it is not installed), or none.
    const std::optional<std::string>& missing() const { return m_missing; }
    // What the server said, for a test that wonders why it did not start.
    std::string error() const { return m_server ? m_server->error() : std::string(); }

private:
    std::optional<BackgroundProcess> m_server;
    std::string m_name;
    std::optional<std::string> m_missing;
};

// A dock window along one edge of the screen that reserves its strip (_NET_WM_STRUT_PARTIAL and
// _NET_WM_STRUT), as a desktop's panel does: a window manager leaves the strip out of the work
// area. Lives as long as the object (its connection holds it).
class ScreenPanel {
public:
    enum class Edge { top, bottom };
    ScreenPanel(const std::string& display, Edge edge, int thickness);
    ~ScreenPanel();
    ScreenPanel(const ScreenPanel&) = delete;
    ScreenPanel& operator=(const ScreenPanel&) = delete;

private:
    xcb_connection_t* m_connection = nullptr;
};

} // namespace tovrin
