#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Platform/Accessibility.hpp"

struct xcb_connection_t;

namespace tovrin {

// The desktop's focus through AT-SPI2 (the accessibility bus) for elements, and X11 for the
// window in front (_NET_ACTIVE_WINDOW, else the input focus, and its _NET_WM_PID). Every
// AT-SPI call is a message to the application that owns the element, bounded by the
// timeout given; an application in this same process cannot answer while its main thread
// waits, so the element must belong to another process. Main thread only.
class AtspiAccessibility final : public Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    // False when there is no accessibility bus to ask.
    bool isAvailable() const { return m_available; }

    std::optional<pid_t> frontmostProcess() override;
    std::shared_ptr<AccessibleElement> focusedElement(Timeout timeout) override;
    // AT-SPI applications describe themselves once the accessibility bus is on: nothing to ask.
    void requestDescription(pid_t process, Timeout timeout) override;
    // The application's own name (kept once known), else its process name.
    std::optional<std::string> applicationName(pid_t process) override;

private:
    bool m_available = false;
    std::map<pid_t, std::string> m_names; // the names the accessibility service gave
    xcb_connection_t* m_connection = nullptr;
};

} // namespace tovrin
