#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"

namespace tovrin {

// What a row of the recordings lists shows and offers, beside its item.
namespace HistoryRows {

// A run of a row's second line and how it is drawn.
struct LinePart {
    enum class Tone { secondary, danger, accent };
    std::string text;
    Tone tone = Tone::secondary;
    bool truncates = false; // gives way first when the line runs out of room
    bool teamSymbol = false; // the "person.2.fill" symbol before the text
    bool operator==(const LinePart&) const = default;
};

// The second line: with a status, its prefix and the status (no duration, no "Team" mark);
// without, the meeting label and the duration or the whole subtitle, then the "Team" mark on
// a shared own row that may show it.
std::vector<LinePart> secondLine(const HistoryItem& item);

// The add-to-team button shows on an own, unshared row that is no voice note and has no
// status, while the pointer is over it and its recording is written to the end.
bool offersAddToTeam(const HistoryItem& item, bool hovering, bool unfinished);
// The button as a screen reader hears it, with the recording it shares: every row holds one.
std::string addToTeamName(const HistoryItem& item);

// The entries of a row's context menu.
struct MenuEntry {
    enum class Action { open, share, unshare, divider, trash };
    Action action;
    std::string title;
    bool enabled = true;
    bool operator==(const MenuEntry&) const = default;
};
std::vector<MenuEntry> contextMenu(const HistoryItem& item, bool unfinished);

} // namespace HistoryRows
} // namespace tovrin
