#include "OrvelCore/Settings/SettingsNavigation.hpp"

namespace tovrin {

std::string_view rawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "General";
    case SettingsTab::account: return "Account";
    case SettingsTab::dictation: return "Dictation";
    case SettingsTab::recording: return "Recording";
    case SettingsTab::calendars: return "Calendars";
    case SettingsTab::integrations: return "Integrations";
    }
    return "General";
}

std::optional<SettingsTab> settingsTab(std::string_view raw) {
    for (const SettingsTab tab : allSettingsTabs)
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

std::string_view sidebarIcon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "gearshape";
    case SettingsTab::account: return "person.crop.circle";
    case SettingsTab::dictation: return "mic";
    case SettingsTab::recording: return "record.circle";
    case SettingsTab::calendars: return "calendar";
    case SettingsTab::integrations: return "paperplane";
    }
    return "gearshape";
}

void SettingsNavigation::setTab(SettingsTab tab) {
    if (tab == m_tab) return;
    m_tab = tab;
    changed.emit();
}

void SettingsNavigation::setPreviewLinear(std::optional<bool> connected) {
    if (connected == m_previewLinear) return;
    m_previewLinear = connected;
    changed.emit();
}

void SettingsNavigation::setCalendarPreview(CalendarPanePreview preview) {
    if (preview == m_calendarPreview) return;
    m_calendarPreview = preview;
    changed.emit();
}

} // namespace tovrin
