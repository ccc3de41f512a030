#include "OrvelCore/Meetings/AgendaListing.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {

namespace {

struct LocalDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const LocalDate&) const = default;
};

LocalDate localDate(Date date) {
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&time, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

// The local day after `date`'s; noon keeps a change of the clocks from skipping or doubling it.
LocalDate nextLocalDate(Date date) {
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&time, &parts);
    parts.tm_mday += 1;
    parts.tm_hour = 12;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    const std::time_t next = std::mktime(&parts);
    return localDate(std::chrono::system_clock::from_time_t(next));
}

// The locale's pattern for `skeleton`, worked out once per locale: making the generator costs
// far more than formatting, and the views list their days again at every change of the model.
std::optional<icu::UnicodeString> skeletonPattern(const std::string& locale, const char* skeleton) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    const std::lock_guard lock(mutex);
    const auto key = std::pair{locale, std::string(skeleton)};
    if (const auto found = patterns.find(key); found != patterns.end()) return found->second;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return std::nullopt;
    return patterns.emplace(key, pattern).first->second;
}

std::string skeletonText(Date date, const char* skeleton) {
    const std::string locale = interfaceLocale();
    const auto pattern = skeletonPattern(locale, skeleton);
    if (!pattern) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(*pattern, icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) return {};
    return formattedDate(date, formatter);
}

} // namespace

namespace AgendaListing {

NoticeText noticeText(Notice notice) {
    switch (notice) {
    case Notice::disconnected:
        return {localized("No calendar connected"),
                localized("Connect Google or Outlook to see your meetings here and record them in one click."),
                localized("Connect Calendar")};
    case Notice::accessDenied:
        return {localized("Calendar access is off"),
                localized("The calendars on this computer could not be read. Connect Google or Outlook instead."),
                localized("Calendar Settings")};
    case Notice::incomplete:
        return {localized("Calendars not read in full"),
                localized("Some events on this computer's calendars took too long to read and are not shown."),
                {}};
    case Notice::empty:
    case Notice::none:
        break;
    }
    return {localized("No upcoming meetings"), localized("Nothing on your calendars for the next seven days."), {}};
}

std::size_t Content::meetingCount() const {
    std::size_t count = 0;
    for (const Day& day : days) count += day.rows.size();
    return count;
}

Content content(const MeetingAgenda& agenda, Date now) {
    Content made = content(agenda.meetings(), agenda.connected, agenda.accessDenied, agenda.previewing(),
                           agenda.loadError, now, agenda.localIncomplete);
    // Until the first read answers, an empty list is no news: nothing is said of the calendars,
    // neither that they are empty nor that none is connected.
    if (agenda.firstReadPending && (made.notice == Notice::empty || made.notice == Notice::disconnected))
        made.notice = Notice::none;
    return made;
}

Content content(const std::vector<AgendaMeeting>& meetings, bool connected, bool accessDenied, bool keepEnded,
                std::optional<std::string> error, Date now, bool incomplete) {
    Content result;
    result.error = std::move(error);
    const LocalDate today = localDate(now);
    const LocalDate tomorrow = nextLocalDate(now);
    for (const AgendaMeeting& meeting : meetings) {
        if (!keepEnded && meeting.end <= now) continue;
        const LocalDate date = localDate(meeting.start);
        if (result.days.empty() || !(LocalDate{result.days.back().year, result.days.back().month,
                                               result.days.back().dayOfMonth} == date)) {
            Day day{.year = date.year, .month = date.month, .dayOfMonth = date.day};
            if (date == today) day.title = localized("Today");
            else if (date == tomorrow) day.title = localized("Tomorrow");
            else day.title = skeletonText(meeting.start, "EEEE");
            day.subtitle = skeletonText(meeting.start, date.year == today.year ? "MMMM" : "MMMMy");
            result.days.push_back(std::move(day));
        }
        Row row{.meeting = meeting,
                .time = timeOfDayLabel(meeting.start) + " \u2013 " + timeOfDayLabel(meeting.end),
                .underWay = meeting.start <= now && now < meeting.end};
        result.days.back().rows.push_back(std::move(row));
    }
    if (result.days.empty()) {
        if (connected) result.notice = incomplete ? Notice::incomplete : Notice::empty;
        else result.notice = accessDenied ? Notice::accessDenied : Notice::disconnected;
    }
    // The notice says it already where nothing is listed.
    if (incomplete && !result.error && result.notice != Notice::incomplete)
        result.error = localized("Some events on this computer's calendars took too long to read and are not shown.");
    return result;
}

std::size_t compactShown(std::size_t total, bool expanded, bool showingAll, int limit) {
    if (showingAll) return total;
    if (!expanded) return std::min<std::size_t>(total, 1);
    return std::min<std::size_t>(total, static_cast<std::size_t>(std::max(limit, 1)));
}

std::optional<std::string> compactMoreLabel(std::size_t total, bool expanded, bool showingAll, int limit) {
    const std::size_t shown = compactShown(total, expanded, showingAll, limit);
    if (shown >= total) return std::nullopt;
    if (!expanded) return localizedFormat("%d more", {std::to_string(total - shown)});
    return localizedFormat("Show all %d", {std::to_string(total)});
}

CompactWidths compactWidths(int room, int titleNeed, int calendarNeed, int gap) {
    room = std::max(room, 0);
    titleNeed = std::max(titleNeed, 0);
    calendarNeed = std::max(calendarNeed, 0);
    if (calendarNeed == 0) return {.title = std::min(titleNeed, room), .calendar = 0};
    if (titleNeed + gap + calendarNeed <= room) return {.title = titleNeed, .calendar = calendarNeed};
    const int calendar = std::min(calendarNeed, std::max(room / 3, room - gap - titleNeed));
    if (calendar <= 0) return {.title = std::min(titleNeed, room), .calendar = 0};
    return {.title = std::max(0, room - gap - calendar), .calendar = calendar};
}

} // namespace AgendaListing

AgendaRefresh::AgendaRefresh(MeetingAgenda& agenda, MainQueue& mainQueue) : m_agenda(agenda), m_mainQueue(mainQueue) {
    m_agendaChanges = m_agenda.changed.connect([this] {
        if (m_manualRefresh && !m_agenda.loading) settle();
    });
}

AgendaRefresh::~AgendaRefresh() { dropAcknowledgement(); }

void AgendaRefresh::start(Date now) {
    if (m_manualRefresh) return;
    dropAcknowledgement();
    m_refreshFinished = false;
    m_manualRefresh = true;
    changed.emit();
    m_agenda.refresh(now);
    // A refresh with nothing to load is over already.
    if (m_manualRefresh && !m_agenda.loading) settle();
}

void AgendaRefresh::settle() {
    m_manualRefresh = false;
    m_refreshFinished = true;
    m_acknowledgement = m_mainQueue.after(acknowledgement, [this] {
        m_acknowledgement.reset();
        m_refreshFinished = false;
        changed.emit();
    });
    changed.emit();
}

void AgendaRefresh::dropAcknowledgement() {
    if (!m_acknowledgement) return;
    m_mainQueue.cancel(*m_acknowledgement);
    m_acknowledgement.reset();
}

} // namespace tovrin
