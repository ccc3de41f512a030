#include "OrvelCore/Recordings/RecordingsHome/HomeLists.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin::HomeLists {

std::vector<HistoryItem> homeItems(RecordingsModel& model, const TeamSync& team) {
    std::vector<HistoryItem> items;
    {
        const auto pass = model.searchPass();
        for (const auto& info : model.recordings)
            if (model.matchesSearch(info)) items.emplace_back(info, model.isShared(info));
    }
    for (const auto& entry : team.shared())
        if (!team.isOwn(entry) && model.matchesSearch(entry)) items.emplace_back(entry);
    return items;
}

bool RecentList::update(RecordingsModel& model, const TeamSync& team) {
    const auto& records = model.recordings;
    std::string me = localized("Me");
    bool madeAgain = m_recordingsRead != model.recordingsRead || m_own.size() != records.size() || m_me != me;
    for (std::size_t i = 0; !madeAgain && i < records.size(); ++i) madeAgain = m_own[i].id.id != records[i].id;
    if (madeAgain) {
        m_own.clear();
        m_own.reserve(records.size());
        for (const auto& info : records) m_own.emplace_back(info, false);
        m_ownRowsMade += records.size();
        m_recordingsRead = model.recordingsRead;
        m_me = std::move(me);
    }
    std::vector<std::size_t> listed;
    {
        const auto pass = model.searchPass();
        for (std::size_t i = 0; i < records.size(); ++i)
            if (model.matchesSearch(records[i])) listed.push_back(2 * i + (model.isShared(records[i]) ? 1 : 0));
    }
    std::vector<HistoryItem> teamRows;
    for (const auto& entry : team.shared())
        if (!team.isOwn(entry) && model.matchesSearch(entry)) teamRows.emplace_back(entry);
    if (!madeAgain && listed == m_listed && teamRows == m_team) return false;
    m_listed = std::move(listed);
    m_team = std::move(teamRows);
    std::vector<HistoryItem> items;
    items.reserve(m_listed.size() + m_team.size());
    for (const std::size_t place : m_listed) {
        HistoryItem& item = items.emplace_back(m_own[place / 2]);
        item.shared = place % 2 == 1;
    }
    items.insert(items.end(), m_team.begin(), m_team.end());
    const bool changed = items != m_items;
    m_items = std::move(items);
    return changed;
}

std::vector<HistoryItem> spaceItems(RecordingsModel& model, const TeamSync& team, RecordingSpace space) {
    std::vector<HistoryItem> items;
    switch (space) {
    case RecordingSpace::mine: {
        const auto pass = model.searchPass();
        for (const auto& info : model.recordings)
            if (info.kind != RecordingInfo::Kind::voiceNote && model.matchesSearch(info))
                items.emplace_back(info, model.isShared(info));
        break;
    }
    case RecordingSpace::team:
        for (const auto& entry : team.shared()) {
            if (!model.matchesSearch(entry)) continue;
            const auto local = !team.isOwn(entry)
                                   ? model.recordings.end()
                                   : std::find_if(model.recordings.begin(), model.recordings.end(),
                                                  [&](const RecordingInfo& info) { return info.id == entry.recordingID; });
            if (local == model.recordings.end()) {
                items.emplace_back(entry);
                continue;
            }
            HistoryItem item(*local, true);
            item.showsTeamChip = false;
            items.push_back(std::move(item));
        }
        break;
    case RecordingSpace::sharedWithMe:
        for (const auto& entry : team.shared())
            if (!team.isOwn(entry) && model.matchesSearch(entry)) items.emplace_back(entry);
        break;
    }
    return items;
}

std::vector<std::string> memberNames(const TeamSync& team) {
    std::vector<std::string> names;
    const auto& shared = team.shared();
    if (std::any_of(shared.begin(), shared.end(), [&](const SharedEntry& entry) { return team.isOwn(entry); }))
        names.push_back(localized("Me"));
    for (const auto& entry : shared) {
        if (team.isOwn(entry)) continue;
        if (std::find(names.begin(), names.end(), entry.member) == names.end()) names.push_back(entry.member);
    }
    return names;
}

std::string membersText(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return names.front();
    std::string first;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) first += ", ";
        first += names[i];
    }
    return localizedFormat("%@ and %@", {first, names.back()});
}

} // namespace tovrin::HomeLists
