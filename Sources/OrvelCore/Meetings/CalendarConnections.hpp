#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Meetings/OnlineCalendars.hpp"

namespace tovrin {

class UserDefaults;

// The owner of the user's online calendar accounts and of the choice to use the calendars on
// this computer ("TovrinUseAppleCalendar" in the user defaults). This build signs no account
// in yet: no provider is connected, so the agenda reads only this computer's calendars.
// Main thread only.
class CalendarConnections final : public OnlineCalendars {
public:
    static constexpr std::string_view useLocalCalendarsKey = "TovrinUseAppleCalendar";

    explicit CalendarConnections(UserDefaults& defaults);

    void loadStoredAccounts() override;
    bool anyConnected() const override { return !connected.empty(); }
    int revision() const override { return m_revision; }
    // The stored choice when there is one, else true exactly when no online account is connected.
    bool usesLocalCalendars() const override;
    void upcomingMeetings(Date from, std::function<void(Upcoming)> completion) override;

    std::set<CalendarProvider> connected;
    std::map<CalendarProvider, std::string> names; // each account's own address

private:
    UserDefaults& m_defaults;
    int m_revision = 0;
    bool m_loaded = false;
};

} // namespace tovrin
