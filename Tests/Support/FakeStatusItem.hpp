#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/MenuBar/StatusItemPort.hpp"

namespace tovrin {

// A status item that keeps what it was told to show, and lets a test open, close and click
// the menu as the desktop would.
class FakeStatusItem final : public StatusItemPort {
public:
    void setEvents(Events events) override { m_events = std::move(events); }
    void show(const MenuBarContent::StatusLook& look, const std::string& label) override {
        this->look = look;
        this->label = label;
        ++shows;
    }
    void setMenu(const std::vector<MenuEntry>& entries) override {
        menu = entries;
        liveRow.reset();
        for (const auto& entry : entries)
            if (entry.kind() == MenuEntry::Kind::item && entry.row().live && !liveRow) liveRow = entry.row();
        ++rebuilds;
    }
    bool updateLiveRow(const MenuItemSpec& menuRow) override {
        if (!liveRow) return false;
        liveRow = menuRow;
        ++liveUpdates;
        return true;
    }
    void closeMenu() override {
        ++closes;
        if (open) {
            open = false;
            if (m_events.menuDidClose) m_events.menuDidClose();
        }
    }

    // The desktop opens the menu: it asks for the rows, then shows them.
    void openMenu() {
        if (m_events.menuNeedsUpdate) m_events.menuNeedsUpdate();
        open = true;
        if (m_events.menuWillOpen) m_events.menuWillOpen();
    }
    void dismissMenu() {
        open = false;
        liveRow.reset();
        if (m_events.menuDidClose) m_events.menuDidClose();
    }
    // Clicks the top-level row titled `title`; false when there is none.
    bool click(const std::string& title) {
        for (const auto& entry : menu) {
            if (entry.kind() != MenuEntry::Kind::item || entry.row().title != title) continue;
            if (entry.row().action.kind != MenuAction::Kind::none && m_events.clicked)
                m_events.clicked(entry.row().action);
            return true;
        }
        return false;
    }

    MenuBarContent::StatusLook look;
    std::string label;
    std::vector<MenuEntry> menu;
    std::optional<MenuItemSpec> liveRow;
    bool open = false;
    int shows = 0;
    int rebuilds = 0;
    int liveUpdates = 0;
    int closes = 0;

private:
    Events m_events;
};

} // namespace tovrin
