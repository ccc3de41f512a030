#include "OrvelCore/Meetings/CalendarConnections.hpp"

#include "OrvelCore/Foundation/UserDefaults.hpp"

namespace tovrin {

CalendarConnections::CalendarConnections(UserDefaults& defaults)
    : m_defaults(defaults) {}

void CalendarConnections::loadStoredAccounts() {
    m_loaded = true;
}

bool CalendarConnections::usesLocalCalendars() const {
    const auto stored = m_defaults.value(useLocalCalendarsKey);
    if (stored && stored->is_boolean()) return stored->get<bool>();
    return connected.empty();
}

void CalendarConnections::upcomingMeetings(Date, std::function<void(Upcoming)> completion) {
    completion({});
}

} // namespace tovrin
