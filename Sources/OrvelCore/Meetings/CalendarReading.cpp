#include "OrvelCore/Meetings/CalendarReading.hpp"

namespace tovrin {

std::optional<std::string> CalendarReading::text(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<bool> CalendarReading::flag(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

const Json* CalendarReading::objectAt(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return nullptr;
    return &*found;
}

std::optional<std::vector<Json>> CalendarReading::objects(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return std::nullopt;
    for (const Json& each : *found)
        if (!each.is_object()) return std::nullopt;
    return std::vector<Json>(found->begin(), found->end());
}

bool CalendarReading::hasZone(std::string_view time) {
    const auto t = time.find('T');
    if (t == std::string_view::npos) return false;
    const std::string_view clock = time.substr(t + 1);
    return clock.ends_with('Z') || clock.ends_with('z') || clock.find('+') != std::string_view::npos ||
           clock.find('-') != std::string_view::npos;
}

void CalendarReading::addLinksAndIdentity(AgendaMeeting& meeting, std::string_view linkText,
                                          const std::vector<MeetingIdentity::Person>& people,
                                          const std::optional<std::string>& ownAddress) {
    const auto links = AgendaMeeting::meetingLinks(linkText);
    if (!links.empty()) {
        meeting.joinURL = links.front();
        meeting.joinAliases.assign(links.begin() + 1, links.end());
    }
    std::vector<std::string> own;
    if (ownAddress) own.push_back(*ownAddress);
    meeting.identity = MeetingIdentity::fromCalendar(people, own);
}

} // namespace tovrin
