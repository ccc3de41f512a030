#include "OrvelCore/Recordings/RecordingsHome/HistoryRows.hpp"

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin::HistoryRows {

std::vector<LinePart> secondLine(const HistoryItem& item) {
    using Tone = LinePart::Tone;
    const auto label = item.meetingLabel();
    if (item.status) {
        const std::string prefix = label ? *label : item.owner + historySeparator + item.kindText();
        return {{prefix + historySeparator, Tone::secondary, true, false},
                {*item.status, item.statusIsError ? Tone::danger : Tone::secondary, false, false}};
    }
    std::vector<LinePart> parts;
    if (label) {
        parts.push_back({*label, Tone::secondary, true, false});
        parts.push_back({historySeparator + clockText(item.duration), Tone::secondary, false, false});
    } else {
        parts.push_back({item.subtitle(), Tone::secondary, true, false});
    }
    if (item.shared && item.mine && item.showsTeamChip) {
        parts.push_back({historySeparator, Tone::secondary, false, false});
        parts.push_back({localized("Team"), Tone::accent, false, true});
    }
    return parts;
}

bool offersAddToTeam(const HistoryItem& item, bool hovering, bool unfinished) {
    if (!item.mine || item.shared || item.isVoiceNote || !hovering || item.status) return false;
    return item.id.team || !unfinished;
}

std::string addToTeamName(const HistoryItem& item) { return localizedFormat("Add to Team: %@", {item.title}); }

std::vector<MenuEntry> contextMenu(const HistoryItem& item, bool unfinished) {
    using Action = MenuEntry::Action;
    std::vector<MenuEntry> entries{{Action::open, localized("Open"), true}};
    if (item.id.team) return entries;
    if (!item.isVoiceNote) {
        if (item.shared) entries.push_back({Action::unshare, localized("Stop Sharing"), !unfinished});
        else entries.push_back({Action::share, localized("Share with the Team"), !unfinished});
    }
    entries.push_back({Action::divider, {}, !unfinished});
    entries.push_back({Action::trash, localized("Move to Trash"), !unfinished});
    return entries;
}

} // namespace tovrin::HistoryRows
