#include "OrvelCore/Meetings/CalendarConnectionsPane.hpp"

#include "OrvelCore/Meetings/CalendarConnections.hpp"

namespace tovrin::CalendarConnectionsPane {
namespace {

constexpr const char* sampleAddress = "sam@example.com";

CalendarPaneRow onlineRow(const CalendarPaneState& state, CalendarProvider provider) {
    CalendarPaneRow row{.source = provider == CalendarProvider::google ? CalendarPaneRow::Source::google
                                                                       : CalendarPaneRow::Source::outlook,
                        .title = provider == CalendarProvider::google ? "Google Calendar" : "Outlook",
                        .status = "Not connected",
                        .action = CalendarPaneRow::Action::connect};
    if (state.busy == provider) {
        row.status = "Complete sign-in in your browser";
        row.action = CalendarPaneRow::Action::cancel;
        return row;
    }
    if (state.needsReconnect.contains(provider)) {
        const auto problem = state.problems.find(provider);
        row.status = problem != state.problems.end() && !problem->second.empty() ? problem->second
                                                                                 : "Sign in again to keep reading";
        row.action = CalendarPaneRow::Action::reconnect;
        row.warning = true;
    } else if (state.connected.contains(provider)) {
        const auto name = state.names.find(provider);
        row.status = name != state.names.end() && !name->second.empty() ? "Connected as " + name->second : "Connected";
        row.action = CalendarPaneRow::Action::disconnect;
        return row;
    }
    row.enabled = !state.busy.has_value(); // one sign-in at a time
    return row;
}

CalendarPaneRow computerRow(const CalendarPaneState& state) {
    CalendarPaneRow row{.source = CalendarPaneRow::Source::computer, .title = "Calendars on this computer"};
    if (state.requestingLocal) {
        row.status = "Reading the calendars on this computer";
    } else if (state.localDenied) {
        row.status = "Access denied";
        row.action = CalendarPaneRow::Action::openSettings;
        row.warning = true;
    } else if (state.usesLocalCalendars) {
        row.status = "Connected · read only";
    } else {
        row.status = "Not connected";
        row.action = CalendarPaneRow::Action::connect;
    }
    return row;
}

} // namespace

CalendarPaneState previewState(CalendarPanePreview mode) {
    using enum CalendarPanePreview;
    CalendarPaneState state;
    if (mode == connecting) state.busy = CalendarProvider::google;
    if (mode == mixed || mode == expired) {
        state.connected.insert(CalendarProvider::outlook);
        state.names[CalendarProvider::outlook] = sampleAddress;
    }
    if (mode == expired) state.needsReconnect.insert(CalendarProvider::outlook);
    state.localDenied = mode == macDenied;
    state.usesLocalCalendars = mode == appleConnected;
    state.requestingLocal = mode == appleConnecting;
    return state;
}

CalendarPaneState liveState(const CalendarConnections& connections) {
    return {.connected = connections.connected,
            .busy = connections.busy,
            .needsReconnect = connections.needsReconnect,
            .names = connections.names,
            .problems = connections.problems,
            .usesLocalCalendars = connections.readsLocalCalendars(),
            .requestingLocal = connections.requestingApple,
            .localDenied = connections.localCalendarsDenied(),
            .error = connections.error};
}

std::vector<CalendarPaneRow> rows(const CalendarPaneState& state) {
    std::vector<CalendarPaneRow> list{onlineRow(state, CalendarProvider::google),
                                      onlineRow(state, CalendarProvider::outlook)};
    list.push_back(computerRow(state));
    return list;
}

void perform(CalendarConnections& connections, const CalendarPaneRow& row) {
    using Action = CalendarPaneRow::Action;
    if (row.action == Action::none || !row.enabled) return;
    if (row.source == CalendarPaneRow::Source::computer) {
        if (row.action == Action::connect) connections.connectAppleCalendar();
        if (row.action == Action::openSettings) connections.openLocalCalendarSettings();
        return;
    }
    const auto provider =
        row.source == CalendarPaneRow::Source::google ? CalendarProvider::google : CalendarProvider::outlook;
    switch (row.action) {
    case Action::connect:
    case Action::reconnect: connections.connect(provider); break;
    case Action::cancel: connections.cancelSignIn(); break;
    case Action::disconnect: connections.disconnect(provider); break;
    case Action::openSettings:
    case Action::none: break;
    }
}

} // namespace tovrin::CalendarConnectionsPane
