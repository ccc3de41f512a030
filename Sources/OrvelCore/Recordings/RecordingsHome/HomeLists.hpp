#pragma once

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
