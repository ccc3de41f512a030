#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"

#include <algorithm>
#include <utility>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin::HomeScreens {

std::optional<RecordingInfo> openedVoiceNote(const RecordingsModel& model) {
    if (!model.opened || model.opened->team) return std::nullopt;
    const auto found = std::find_if(model.recordings.begin(), model.recordings.end(),
                                    [&](const RecordingInfo& info) { return info.id == model.opened->id; });
    if (found == model.recordings.end() || found->kind != RecordingInfo::Kind::voiceNote) return std::nullopt;
    return *found;
}

Screen screenFor(const RecordingsModel& model) {
    if (openedVoiceNote(model)) return Screen::voiceNote;
    if (model.opened) return Screen::detail;
    switch (model.place) {
    case RecordingsPlace::home: return Screen::home;
    case RecordingsPlace::mine: return Screen::mine;
    case RecordingsPlace::team: return Screen::team;
    case RecordingsPlace::sharedWithMe: return Screen::sharedWithMe;
    case RecordingsPlace::ask: return Screen::ask;
    case RecordingsPlace::dictations: return Screen::dictations;
    }
    return Screen::home;
}

TeamRefreshKey teamRefreshKey(const RecordingsModel& model) { return {model.place, !model.opened.has_value()}; }

bool refreshesTeam(const TeamRefreshKey& key) {
    if (!key.listing) return false;
    return key.place == RecordingsPlace::home || key.place == RecordingsPlace::team ||
           key.place == RecordingsPlace::sharedWithMe;
}

bool isPlainEscape(bool escape, ModifierFlags::Mask modifiers) {
    return escape && (modifiers & ModifierFlags::fourModifiers) == 0;
}

bool isSelected(const RecordingsModel& model, RecordingsPlace place) {
    return !model.opened && model.place == place;
}

std::vector<SidebarEntry> sidebarEntries(const RecordingsModel& model, const TeamSync& team) {
    auto item = [&](const char* title, const char* icon, std::optional<int> count, RecordingsPlace place) {
        return SidebarEntry{false, title, icon, count, isSelected(model, place), place};
    };
    const int own = static_cast<int>(std::count_if(model.recordings.begin(), model.recordings.end(), [](const auto& info) {
        return info.kind != RecordingInfo::Kind::voiceNote;
    }));
    std::optional<int> shared;
    if (team.previewing() || team.hasStorage()) shared = static_cast<int>(team.shared().size());
    return {item("Home", "house", std::nullopt, RecordingsPlace::home),
            item("Shared with me", "tray", std::nullopt, RecordingsPlace::sharedWithMe),
            item("Ask", "bubble.left", std::nullopt, RecordingsPlace::ask),
            SidebarEntry{true, "Spaces", {}, std::nullopt, false, RecordingsPlace::home},
            item("My recordings", "lock", own, RecordingsPlace::mine),
            item("My dictations", "waveform", static_cast<int>(model.dictations.size()), RecordingsPlace::dictations),
            item("Team", "person.2", shared, RecordingsPlace::team)};
}

std::optional<std::string> teamFooterSubtitle(const AccountMenu& menu) {
    switch (menu.storage) {
    case AccountMenu::Storage::none: return localized("Just you");
    case AccountMenu::Storage::ownBucket: return std::nullopt;
    case AccountMenu::Storage::hosted:
        if (menu.teamName && !menu.teamName->empty()) return menu.teamName;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string teamFooterAccessibleName(const AccountMenu& menu) {
    const auto subtitle = teamFooterSubtitle(menu);
    return subtitle ? menu.name + ", " + *subtitle : menu.name;
}

EmptyMessage emptyHistory(const std::string& search, bool searching, const ShortcutSettings& shortcuts) {
    if (searching) return {localizedFormat("No results for \u201C%@\u201D", {search}), std::nullopt};
    EmptyMessage message{localized("No recordings"), std::nullopt};
    if (const auto shortcut = ShortcutSettings::sanitize(shortcuts.record))
        message.hint = localizedFormat("%@ records from any app", {shortcut->display()});
    return message;
}

std::string dictationHotkeyText(const Settings& settings) {
    const auto& hotkey = settings.hotkey;
    if (hotkey.combo) return DictationTrigger(*hotkey.combo).displayName();
    if (hotkey.chord) return DictationTrigger(*hotkey.chord).displayName();
    return DictationTrigger(hotkey.key).displayName();
}

SpacePage spacePage(RecordingsModel& model, const TeamSync& team, RecordingSpace space) {
    SpacePage page;
    switch (space) {
    case RecordingSpace::mine:
        page.title = localized("My recordings");
        break;
    case RecordingSpace::team:
        page.title = localized("Team");
        break;
    case RecordingSpace::sharedWithMe:
        page.title = localized("Shared with me");
        break;
    }
    if (space != RecordingSpace::mine) {
        if (!team.previewing() && !team.hasStorage()) {
            page.content = SpaceContent::noTeam;
            return page;
        }
        if (space == RecordingSpace::team) {
            const std::string names = HomeLists::membersText(HomeLists::memberNames(team));
            if (!names.empty()) page.members = names;
        }
        if (const auto error = team.lastError(); error && team.shared().empty()) {
            page.content = SpaceContent::error;
            page.message = *error;
            return page;
        }
    }
    page.rows = HomeLists::spaceItems(model, team, space);
    if (!page.rows.empty()) return page;
    page.content = SpaceContent::empty;
    if (!model.search.empty()) page.message = localizedFormat("No results for \u201C%@\u201D", {model.search});
    else if (space == RecordingSpace::mine) page.message = localized("No recordings");
    else if (space == RecordingSpace::team) page.message = localized("Nothing shared yet");
    else page.message = localized("No one has shared anything yet");
    return page;
}

bool openFirstMatch(RecordingsModel& model, const std::vector<HistoryItem>& shown) {
    if (shown.empty()) return false;
    model.open(shown.front().id.id, shown.front().id.team, std::nullopt);
    return true;
}

namespace {

bool listsRecordings(Screen screen) {
    switch (screen) {
    case Screen::home:
    case Screen::mine:
    case Screen::team:
    case Screen::sharedWithMe:
    case Screen::dictations: return true;
    case Screen::voiceNote:
    case Screen::detail:
    case Screen::ask: return false;
    }
    return false;
}

bool showsRecording(Screen screen) { return screen == Screen::detail || screen == Screen::voiceNote; }

} // namespace

std::optional<ListReturn::Spot> ListReturn::change(Screen from, Screen to, const std::optional<OpenRecording>& opened,
                                                   bool keyboard, const std::vector<OpenRecording>& shown) {
    if (listsRecordings(from) && showsRecording(to) && opened) {
        m_spot = Spot{from, *opened, keyboard, neighboursOf(shown, *opened)};
        return std::nullopt;
    }
    if (showsRecording(from) && showsRecording(to)) return std::nullopt;
    if (m_spot && m_spot->screen == to && showsRecording(from)) return std::exchange(m_spot, std::nullopt);
    m_spot.reset();
    return std::nullopt;
}

std::vector<OpenRecording> neighboursOf(const std::vector<OpenRecording>& shown, const OpenRecording& row) {
    const auto at = std::find(shown.begin(), shown.end(), row);
    if (at == shown.end()) return {};
    std::vector<OpenRecording> beside;
    if (at + 1 != shown.end()) beside.push_back(*(at + 1));
    if (at != shown.begin()) beside.push_back(*(at - 1));
    return beside;
}

std::optional<OpenRecording> landingRow(const std::vector<OpenRecording>& listed, const OpenRecording& row,
                                        const std::vector<OpenRecording>& neighbours) {
    const auto isListed = [&](const OpenRecording& each) {
        return std::find(listed.begin(), listed.end(), each) != listed.end();
    };
    if (isListed(row)) return row;
    for (const auto& each : neighbours)
        if (isListed(each)) return each;
    return std::nullopt;
}

} // namespace tovrin::HomeScreens
