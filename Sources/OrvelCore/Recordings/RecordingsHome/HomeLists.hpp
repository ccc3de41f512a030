#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"

namespace tovrin {

class RecordingsModel;
class TeamSync;

// The three spaces of recordings the window lists apart from the home.
enum class RecordingSpace { mine, team, sharedWithMe };

// The rows of the home and of the spaces, read from the model and the team at every draw.
namespace HomeLists {

// Entries are told apart from this computer's own by the team's member slug
// (`TeamSync::memberSlug`), and filtered by the model's search like own recordings.

// The home's recent list: the own recordings that match the search (voice notes too), then the
// team's entries of other members that match it.
std::vector<HistoryItem> homeItems(RecordingsModel& model, const TeamSync& team);

// The home's recent list kept from one redraw to the next, so that a redraw of a large library
// costs what its answers do, not what its rows do. The rows of own recordings are made once for
// each reading of the records (`RecordingsModel::recordingsRead`); a redraw asks each record
// only whether it is shared and matches the search, and makes the list again only when those
// answers or the team's entries are not what they were.
class RecentList {
public:
    // Brings the list up to `homeItems` of now; true when it changed.
    bool update(RecordingsModel& model, const TeamSync& team);
    // The list as `homeItems` gave it at the last update.
    const std::vector<HistoryItem>& items() const { return m_items; }
    // Own rows made so far, over every update.
    std::size_t ownRowsMade() const { return m_ownRowsMade; }

private:
    std::optional<std::uint64_t> m_recordingsRead;
    std::string m_me; // "Me" as the own rows were made with it (the interface language)
    std::vector<HistoryItem> m_own; // one for each record, in the records' order
    std::vector<std::size_t> m_listed; // own rows listed: the record's place, twice, plus one when shared
    std::vector<HistoryItem> m_team;    // teammates' rows listed
    std::vector<HistoryItem> m_items;
    std::size_t m_ownRowsMade = 0;
};

// The rows of a space. `mine`: own recordings but voice notes; `team`: every entry, an own one
// shown from its local record (without the "Team" mark) while the record is here;
// `sharedWithMe`: the entries of other members.
std::vector<HistoryItem> spaceItems(RecordingsModel& model, const TeamSync& team, RecordingSpace space);

// The names of the team space's members row: "Me" first when an entry is this computer's,
// then every other member once, in the order of their newest entry.
std::vector<std::string> memberNames(const TeamSync& team);
// "", the one name, or "%@ and %@" with all names but the last joined by ", ".
std::string membersText(const std::vector<std::string>& names);

} // namespace HomeLists
} // namespace tovrin
