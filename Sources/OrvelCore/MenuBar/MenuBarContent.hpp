#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {

// What the status menu and the status item show, as pure functions of a state: the same
// state gives the same entries in the live menu, the Dock menu and the menu pictures. No
// clock is read (the state's `now` is the reference time); every text goes through the
// lookup, and dates are written in the interface's locale and the local time zone.
namespace MenuBarContent {

// The look of the status item.
struct StatusLook {
    enum class Kind {
        recording,      // the recording mark and the elapsed clock
        meeting,        // the brand mark and a short meeting title with its time
        processing,     // the brand mark and "Transcribing…" or "Summarizing…"
        idle,           // the brand mark alone
        alert,          // the alert mark: dictation is not working
        recordingAlert, // the alert mark: recording is not allowed
    };
    Kind kind = Kind::idle;
    std::string text; // for recording, meeting and processing

    bool operator==(const StatusLook&) const = default;
};

// The full menu.
std::vector<MenuEntry> entries(const MenuBarState& state, const std::vector<MenuMicrophoneChoice>& microphones);
// The look of the status item.
StatusLook statusLook(const MenuBarState& state);
// The short menu while the account gives no access.
std::vector<MenuEntry> signedOutEntries(bool recording);

// The pieces the three above are made of.
std::optional<MenuBarState::Meeting> nextMeeting(const MenuBarState& state);
std::string meetingHeader(Date start, Date now);
std::string minutesText(long long minutes);
std::string dayText(Date date, Date now);
std::string statusText(const MenuBarState::Recent& recent);
std::string recordingSummary(const MenuBarState::Recording& recording);
MenuItemSpec recentItem(const MenuBarState::Recent& recent, Date now);
MenuItemSpec dictateItem(const MenuBarState& state);
std::vector<MenuEntry> audioMenu(const MenuBarState& state, const std::vector<MenuMicrophoneChoice>& microphones);
MenuItemSpec alertItem(MenuBarState::Alert alert, const std::optional<std::string>& modelFailure = std::nullopt);
MenuItemSpec recordingProblemItem(RecordingPermissionProblem problem);
std::string shortMeetingTitle(const std::string& title);

// The status item's label for screen readers (also its tooltip): "Tovrin", or "Tovrin, "
// and what the look shows.
std::string accessibilityLabel(const StatusLook& look);

// The date in the interface's locale from a date-field skeleton such as "jmm" or "EEEdMMM".
std::string localizedDate(Date date, const char* skeleton);

} // namespace MenuBarContent

} // namespace tovrin
