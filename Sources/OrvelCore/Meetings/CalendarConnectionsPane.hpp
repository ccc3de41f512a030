#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Meetings/CalendarProvider.hpp"

namespace tovrin {

class CalendarConnections;

// The fixed pictures of the Calendars page that previews draw, in this order.
enum class CalendarPanePreview { mixed, disconnected, connecting, expired, macDenied, appleConnected, appleConnecting };

// What the Calendars page draws from: the published state of the calendar connections.
struct CalendarPaneState {
    std::set<CalendarProvider> connected;
    std::optional<CalendarProvider> busy;
    std::set<CalendarProvider> needsReconnect;
    std::map<CalendarProvider, std::string> names;
    std::map<CalendarProvider, std::string> problems;
    bool usesLocalCalendars = false;
    bool requestingLocal = false;
    bool localDenied = false;   // access to this computer's calendars was refused
    std::optional<std::string> error;
};

// One row of the page: a calendar source, its state in words and the one thing it offers.
struct CalendarPaneRow {
    enum class Source { google, outlook, computer };
    enum class Action { none, connect, reconnect, cancel, disconnect, openSettings };
    Source source;
    std::string title;  // an English key
    std::string status; // an English key, or an account's address after "Connected as"
    Action action = Action::none;
    bool enabled = true;  // false: another sign-in runs
    bool warning = false; // the status asks the user to act

    bool operator==(const CalendarPaneRow&) const = default;
};

namespace CalendarConnectionsPane {

CalendarPaneState previewState(CalendarPanePreview mode);
CalendarPaneState liveState(const CalendarConnections& connections);
// Google, Outlook, then the calendars on this computer.
std::vector<CalendarPaneRow> rows(const CalendarPaneState& state);
// Carries out a row's action on the connections.
void perform(CalendarConnections& connections, const CalendarPaneRow& row);

} // namespace CalendarConnectionsPane

} // namespace tovrin
