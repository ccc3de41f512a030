#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/CalendarConnectionsPane.hpp"

namespace tovrin {

// The pages of the settings window, in the sidebar's order.
enum class SettingsTab { general, account, dictation, recording, calendars, integrations };

inline constexpr std::array<SettingsTab, 6> allSettingsTabs{SettingsTab::general,   SettingsTab::account,
                                                            SettingsTab::dictation, SettingsTab::recording,
                                                            SettingsTab::calendars, SettingsTab::integrations};

// "General", "Account", ...: the tab's name and its title (an English key).
std::string_view rawValue(SettingsTab tab);
// Exactly the six names, with their capitals; none for any other text.
std::optional<SettingsTab> settingsTab(std::string_view rawValue);
// The sidebar symbol of the tab.
std::string_view sidebarIcon(SettingsTab tab);

// Which tab the settings window shows. It lives as long as the window's owner, so the tab
// survives closing and reopening the window (not a restart). Main thread only.
class SettingsNavigation {
public:
    SettingsTab tab() const { return m_tab; }
    void setTab(SettingsTab tab);

    // Pictures of the window: with a Linear connection state to show, the pages draw fixed
    // sample states instead of the live connections, the Calendars page the one chosen here.
    std::optional<bool> previewLinear() const { return m_previewLinear; }
    void setPreviewLinear(std::optional<bool> connected);
    CalendarPanePreview calendarPreview() const { return m_calendarPreview; }
    void setCalendarPreview(CalendarPanePreview preview);

    Signal<> changed;

private:
    SettingsTab m_tab = SettingsTab::general;
    std::optional<bool> m_previewLinear;
    CalendarPanePreview m_calendarPreview = CalendarPanePreview::mixed;
};

} // namespace tovrin
