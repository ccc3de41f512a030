#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Platform/VideoFrame.hpp"

namespace tovrin {

using DisplayID = std::uint32_t;
using WindowID = std::uint32_t;

// Rectangles and points in the coordinates of the whole desktop, in pixels, y downwards.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    long long area() const { return static_cast<long long>(width) * height; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    ScreenRect intersection(const ScreenRect& other) const;
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct DisplayInfo {
    DisplayID id = 0;
    std::string name;
    ScreenRect frame;
    bool primary = false;
    bool operator==(const DisplayInfo&) const = default;
};

// An application as the window system knows it: its process and its window class.
struct ApplicationInfo {
    std::optional<int> processID;
    std::string applicationID; // the window class, the application's identity on X11
    std::string name;
    bool operator==(const ApplicationInfo&) const = default;
};

struct WindowInfo {
    WindowID id = 0;
    std::string title; // empty when the window has none
    ApplicationInfo application;
    ScreenRect frame;
    bool onScreen = false;
    int layer = 0; // 0 for ordinary application windows; docks, panels and menus are above it
    bool operator==(const WindowInfo&) const = default;
};

// What can be recorded now: the displays in the system's order and the windows from the
// bottom of the stack to the top.
struct ShareableContent {
    std::vector<DisplayInfo> displays;
    std::vector<WindowInfo> windows;
};

enum class WindowScope { onScreenOnly, includingOffScreen };

// What one grabber records: a display, or a single window that it follows as it moves.
struct GrabTarget {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    DisplayID display = 0;
    WindowID window = 0;
};

struct GrabResult {
    enum class Status {
        frame,        // `frame` holds the picture
        sourceHidden, // the window exists but cannot be seen now (unmapped, minimised)
        sourceGone,   // the window or display no longer exists
    };
    Status status = Status::frame;
    VideoFrame frame;
};

class ScreenCaptureError final : public std::runtime_error {
public:
    enum class Case { noDisplay, noSuchTarget, grabFailed };
    ScreenCaptureError(Case errorCase, const std::string& detail)
        : std::runtime_error(detail)
        , m_case(errorCase) {}
    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

// Takes pictures of one target. A grabber belongs to one thread at a time; its frames stay
// valid until its next grab. It draws the pointer into its frames.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The area recorded by the last grab (for a window, where it was then).
    virtual ScreenRect region() const = 0;
    // The pointer's position at the last grab, when it was known.
    virtual std::optional<ScreenPoint> pointer() const = 0;
    // Throws ScreenCaptureError::grabFailed when the display connection broke.
    virtual GrabResult grab() = 0;
};

// The screens and windows of the desktop. Every member may be called from any thread; each
// call is a short round trip to the display server.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual ShareableContent shareableContent(WindowScope scope) = 0;
    virtual std::optional<ScreenPoint> pointer() = 0;
    // Throws ScreenCaptureError when there is no display or no such display or window.
    virtual std::unique_ptr<ScreenGrabber> grabber(const GrabTarget& target) = 0;
};

inline ScreenRect ScreenRect::intersection(const ScreenRect& other) const {
    const int left = x > other.x ? x : other.x;
    const int top = y > other.y ? y : other.y;
    const int right = (x + width) < (other.x + other.width) ? (x + width) : (other.x + other.width);
    const int bottom = (y + height) < (other.y + other.height) ? (y + height) : (other.y + other.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

} // namespace tovrin
