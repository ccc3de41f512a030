#pragma once

#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/MenuBar/MenuBarContent.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {

// The program's item in the desktop's tray and its menu, as the menu bar controller drives
// it. The desktop's implementation draws the look and turns entries into menu rows; the
// controller decides everything shown. Main thread only; the events are delivered on the
// main thread too.
class StatusItemPort {
public:
    struct Events {
        std::function<void()> menuNeedsUpdate; // the menu is about to open: rebuild it now
        std::function<void()> menuWillOpen;
        std::function<void()> menuDidClose;
        std::function<void(const MenuAction&)> clicked; // a row whose action is not `none`
    };

    virtual ~StatusItemPort() = default;

    virtual void setEvents(Events events) = 0;
    // Draws the item for `look`; `label` is its accessibility label (the tooltip, on a tray).
    virtual void show(const MenuBarContent::StatusLook& look, const std::string& label) = 0;
    // Replaces every row of the menu.
    virtual void setMenu(const std::vector<MenuEntry>& entries) = 0;
    // Applies `menuRow` to the menu's live row; false when the menu shows none any more.
    virtual bool updateLiveRow(const MenuItemSpec& menuRow) = 0;
    // Closes the menu when it is open.
    virtual void closeMenu() = 0;
};

} // namespace tovrin
