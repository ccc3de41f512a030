#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "OrvelCore/Platform/Accessibility.hpp"
#include "Platform/Linux/DesktopEntryNames.hpp"

struct xcb_connection_t;
typedef struct _AtspiAccessible AtspiAccessible;

namespace tovrin {

class AtspiFocusWatch;

// The focused element inside `root` (a window or an application), searched as the look at a
// key press searches, the parts on screen first, within `limit`: a reference of the caller's,
// or null when none was found in time.
AtspiAccessible* focusedElementWithin(AtspiAccessible* root, std::chrono::milliseconds limit);

// The desktop's focus through AT-SPI2 (the accessibility bus) for elements, and X11 for the
// window in front (_NET_ACTIVE_WINDOW, else the input focus, and its _NET_WM_PID). Every
// AT-SPI call is a message to the application that owns the element, bounded by the
// timeout given; this process cannot answer the bus while its main thread waits, so its own
// windows answer through `Options::thisProcess` instead, and are never asked over the bus.
// Main thread only.
class AtspiAccessibility final : public Accessibility {
public:
    struct ThisProcess {
        // The focused element of this process's own windows; none when none of them is active.
        std::function<std::shared_ptr<AccessibleElement>()> focusedElement;
        // This program's name as people know it.
        std::string name;
    };
    struct Options {
        std::optional<ThisProcess> thisProcess;
        // The interface language, for the names of the desktop entries ("es").
        std::string language;
        // The focus as the desktop's events told it, outliving this; none to search every time.
        const AtspiFocusWatch* focusWatch = nullptr;
    };

    AtspiAccessibility();
    explicit AtspiAccessibility(Options options);
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    // False when there is no accessibility bus to ask.
    bool isAvailable() const { return m_available; }

    std::optional<pid_t> frontmostProcess() override;
    // The element the focus events named last when its application is in front. Else searches
    // the application in front (every application when that is not known) within `timeout`,
    // the parts on screen first; the first search of an application in front may take up to
    // `firstContactTimeout`.
    std::shared_ptr<AccessibleElement> focusedElement(Timeout timeout) override;
    // The same look; `unread` when an application is in front and none of its elements was
    // named, or when the search was cut short (time, depth or parts spent, or an application
    // that did not answer) before it could say that nothing has the focus.
    FocusLook lookAtFocus(Timeout timeout) override;
    // AT-SPI applications describe themselves once the accessibility bus is on: nothing to ask.
    void requestDescription(pid_t process, Timeout timeout) override;
    // The Name of the application's desktop entry, else the name it gives the accessibility
    // service, else its process name; kept once known.
    std::optional<std::string> applicationName(pid_t process) override;

    // The longest wait for the first answers of the application in front (see focusedElement).
    static constexpr std::chrono::milliseconds firstContactTimeout{1000};

private:
    Options m_options;
    DesktopEntryNames m_entries;
    bool m_available = false;
    std::map<pid_t, std::string> m_names; // the names found
    std::set<std::string> m_contacted;    // the bus names of the applications asked before
    xcb_connection_t* m_connection = nullptr;
};

} // namespace tovrin
