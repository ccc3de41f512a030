#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

namespace tovrin {

// One row of the recordings window's lists, worked out from an own recording or from a
// teammate's shared entry: every text and flag the row shows, copied, never a reference.
// Made afresh at every draw.
struct HistoryItem {
    OpenRecording id;
    std::string title;
    Date date{};
    double duration = 0;
    std::string owner;                   // "Me" for an own recording, else the member's name
    std::optional<std::string> source;   // the application recorded from; none for voice notes
    std::optional<std::string> bundleID; // that application's identity
    bool isAudio = false;
    bool isVoiceNote = false;
    bool shared = false;
    bool mine = false;
    std::optional<std::string> status; // shown instead of the plain second line
    bool statusIsError = false;
    bool processing = false; // the transcript or the summary is being written
    std::optional<MeetingIdentity> meetingIdentity;
    bool showsTeamChip = true; // a list turns it off where the "Team" mark says nothing

    // An own recording; `shared` (when given) says whether it counts as shared with the
    // current team, else the record's own flag does.
    explicit HistoryItem(const RecordingInfo& info, std::optional<bool> shared = std::nullopt);
    // A teammate's recording.
    explicit HistoryItem(const SharedEntry& entry);

    // "Voice note", the source application, "Audio only" or "Full screen".
    std::string kindText() const;
    // The meeting label of the item's people beside its title; none without one.
    std::optional<std::string> meetingLabel() const;
    // The second line as one text: the meeting label and the duration, else the owner, the
    // kind and the duration, joined by " · ".
    std::string subtitle() const;

    bool operator==(const HistoryItem&) const = default;
};

// The separator of the parts of a row's second line.
inline constexpr const char* historySeparator = " \u00B7 ";

// One calendar day of a list: the local start of the day and its items, newest first.
struct HistoryDay {
    Date day{};
    std::vector<HistoryItem> items;
    bool operator==(const HistoryDay&) const = default;
};

// The start of the local day that holds `date`.
Date localStartOfDay(Date date);

// The items by local day, the newest day first; in a day the newest item first, items of
// equal date in the order given.
std::vector<HistoryDay> groupedByDay(const std::vector<HistoryItem>& items);

// The same days, each with the places of its items in `items`, for a list that copies them
// once into a list of its own.
struct HistoryDayPlaces {
    Date day{};
    std::vector<std::size_t> items;
};
std::vector<HistoryDayPlaces> dayPlaces(const std::vector<HistoryItem>& items);

} // namespace tovrin
