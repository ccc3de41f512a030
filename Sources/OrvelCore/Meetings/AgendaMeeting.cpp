#include "OrvelCore/Meetings/AgendaMeeting.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/LinkDetector.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr std::array<std::string_view, 6> meetingDomains{
    "teams.microsoft.com", "teams.live.com", "teams.cloud.microsoft", "meet.google.com", "zoom.us", "webex.com",
};

bool isMeetingHost(const std::string& host) {
    return std::any_of(meetingDomains.begin(), meetingDomains.end(), [&](std::string_view domain) {
        return host == domain || (host.size() > domain.size() + 1 && host.ends_with(domain) &&
                                  host[host.size() - domain.size() - 1] == '.');
    });
}

// Whole milliseconds since 1970, halves rounded away from zero.
long long milliseconds(Date date) {
    const long long nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    const long long half = nanoseconds < 0 ? -500'000 : 500'000;
    return (nanoseconds + half) / 1'000'000;
}

} // namespace

std::vector<std::string> AgendaMeeting::meetingLinks(std::string_view text) {
    std::vector<std::string> accepted;
    for (std::string& link : LinkDetector::links(Unicode::replacingAll(text, "&amp;", "&"))) {
        const auto parts = Endpoints::parse(link);
        if (!parts || parts->scheme != "https" || parts->user || parts->password) continue;
        if (!isMeetingHost(parts->host)) continue;
        if (std::find(accepted.begin(), accepted.end(), link) != accepted.end()) continue;
        accepted.push_back(std::move(link));
    }
    return accepted;
}

std::optional<std::string> AgendaMeeting::joinLink() const {
    if (!joinURL) return std::nullopt;
    const auto links = meetingLinks(*joinURL);
    if (links.empty() || links.front() != *joinURL) return std::nullopt;
    return joinURL;
}

std::string AgendaMeeting::reminderTitle() const {
    if (trimmed(title).empty()) return localized("Meeting");
    return title;
}

std::string AgendaMeeting::reminderTiming(Date now) const {
    const double ahead = std::chrono::duration<double>(start - now).count();
    if (ahead > 0) {
        const long long minutes = std::max(1LL, static_cast<long long>(std::ceil(ahead / 60)));
        return localizedFormat("Starts in %d min", {std::to_string(minutes)});
    }
    const long long minutes = static_cast<long long>(std::trunc(-ahead / 60));
    if (minutes == 0) return localized("Starting now");
    return localizedFormat("Started %d min ago", {std::to_string(minutes)});
}

bool AgendaMeeting::precedes(const AgendaMeeting& left, const AgendaMeeting& right) {
    if (left.start != right.start) return left.start < right.start;
    return left.id < right.id;
}

std::vector<AgendaMeeting> AgendaMeeting::prepared(const std::vector<AgendaMeeting>& meetings, Date from, Date to) {
    std::set<std::string> seenIDs;
    std::set<std::string> seenExternal;
    std::set<std::string> seenLinks;
    std::vector<AgendaMeeting> kept;
    for (const AgendaMeeting& meeting : meetings) {
        if (!(meeting.end > from && meeting.start < to)) continue;
        if (!seenIDs.insert(meeting.id).second) continue;

        const std::string times = std::to_string(milliseconds(meeting.start)) + "|" +
                                  std::to_string(milliseconds(meeting.end));
        std::optional<std::string> externalKey;
        if (meeting.externalID) {
            const std::string external = trimmed(*meeting.externalID);
            if (!external.empty()) externalKey = external + "|" + times;
        }
        const std::string title = Unicode::lowercased(trimmed(meeting.title));
        std::vector<std::string> linkKeys;
        if (meeting.joinURL) linkKeys.push_back(*meeting.joinURL + "|" + times + "|" + title);
        for (const std::string& alias : meeting.joinAliases)
            linkKeys.push_back(alias + "|" + times + "|" + title);

        bool duplicate = externalKey && seenExternal.contains(*externalKey);
        if (!duplicate)
            duplicate = std::any_of(linkKeys.begin(), linkKeys.end(),
                                    [&](const std::string& key) { return seenLinks.contains(key); });
        if (externalKey) seenExternal.insert(*externalKey);
        seenLinks.insert(linkKeys.begin(), linkKeys.end());
        if (duplicate) continue;
        // Titles and calendar names come from whoever sent the invitation: the windows show
        // them without any direction control or hidden character of theirs acting.
        AgendaMeeting shown = meeting;
        shown.title = Unicode::withoutHiddenCharacters(meeting.title);
        shown.calendar = Unicode::withoutHiddenCharacters(meeting.calendar);
        kept.push_back(std::move(shown));
    }
    std::stable_sort(kept.begin(), kept.end(), precedes);
    return kept;
}

} // namespace tovrin
