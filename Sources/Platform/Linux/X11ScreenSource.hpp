#pragma once

#include <memory>
#include <mutex>

#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

// The X11 desktop through xcb: displays from RandR monitors, windows from the window
// manager's client list (EWMH titles, process ids and window classes), pictures through
// MIT-SHM with the pointer drawn in from XFixes. Queries share one connection under a lock;
// every grabber has a connection of its own.
class X11ScreenSource final : public ScreenSource {
public:
    // The display named by $DISPLAY (or `displayName`). Throws ScreenCaptureError::noDisplay.
    explicit X11ScreenSource(const char* displayName = nullptr);
    ~X11ScreenSource() override;

    ShareableContent shareableContent(WindowScope scope) override;
    std::optional<ScreenPoint> pointer() override;
    std::unique_ptr<ScreenGrabber> grabber(const GrabTarget& target) override;

    struct Connection; // an xcb connection with the atoms it needs

private:
    std::string m_displayName;
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};

} // namespace tovrin
