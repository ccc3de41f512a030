#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"

namespace tovrin {

class MeetingAgenda;

// What the agenda views draw, worked out from the agenda at one moment: the meetings grouped
// by their local day, or the notice that takes their place.
namespace AgendaListing {

// Why no meetings are listed.
enum class Notice {
    none,         // meetings follow
    disconnected, // no calendar is connected
    accessDenied, // the calendars on this computer were refused, and nothing else is connected
    empty,        // connected, with nothing ahead
    incomplete,   // connected, with nothing ahead among the events that could be read
};

// The words of a notice, localised; no action for an empty agenda.
struct NoticeText {
    std::string title;
    std::string body;
    std::string action;
};
NoticeText noticeText(Notice notice);

struct Row {
    AgendaMeeting meeting;
    std::string time; // "10:00 – 11:00", in the interface locale
    bool underWay = false;

    bool operator==(const Row&) const = default;
};

struct Day {
    int year = 0;
    int month = 0; // 1 to 12
    int dayOfMonth = 0;
    std::string title;    // "Today", "Tomorrow", or the weekday's name
    std::string subtitle; // the month, with the year when it is not `now`'s
    std::vector<Row> rows;

    bool operator==(const Day&) const = default;
};

struct Content {
    Notice notice = Notice::none;
    std::vector<Day> days;
    std::optional<std::string> error; // the agenda's load error, shown above the list

    std::size_t meetingCount() const;
    bool operator==(const Content&) const = default;
};

// The agenda as of `now`. A live agenda drops the meetings that ended since it was read; a
// preview shows the meetings it was given, whatever the day. An agenda whose first read has
// not answered says nothing in place of an empty list.
Content content(const MeetingAgenda& agenda, Date now);
// The same from the parts, for callers without an agenda. `incomplete`: the calendars on this
// computer could not be read in full, which the error says when there is no other and the
// notice says in place of an empty agenda.
Content content(const std::vector<AgendaMeeting>& meetings, bool connected, bool accessDenied, bool keepEnded,
                std::optional<std::string> error, Date now, bool incomplete = false);

// The compact list shows the next meeting alone, `limit` of them once expanded, and all of
// them when the user asked for all.
std::size_t compactShown(std::size_t total, bool expanded, bool showingAll, int limit);

// The label of the compact list's button that shows more, or none when everything is shown:
// "2 more" while collapsed, "Show all 5" once expanded.
std::optional<std::string> compactMoreLabel(std::size_t total, bool expanded, bool showingAll, int limit);

// How a compact row's line shares `room` pixels between the meeting's title and its calendar's
// name, `gap` apart, given the width each needs whole. Both stay whole when they fit; otherwise
// the calendar keeps up to a third of the room, or more where the title leaves it, and the
// title takes the rest.
struct CompactWidths {
    int title = 0;
    int calendar = 0; // 0: no calendar drawn, and no gap before it

    bool operator==(const CompactWidths&) const = default;
};
CompactWidths compactWidths(int room, int titleNeed, int calendarNeed, int gap);

} // namespace AgendaListing

// The agenda panel's manual refresh: `manualRefresh` while the refresh the user asked for
// runs, then `refreshFinished` for a moment to acknowledge it. Main thread only.
class AgendaRefresh {
public:
    static constexpr std::chrono::milliseconds acknowledgement{1500};

    AgendaRefresh(MeetingAgenda& agenda, MainQueue& mainQueue);
    ~AgendaRefresh();
    AgendaRefresh(const AgendaRefresh&) = delete;
    AgendaRefresh& operator=(const AgendaRefresh&) = delete;

    bool manualRefresh() const { return m_manualRefresh; }
    bool refreshFinished() const { return m_refreshFinished; }

    // Refreshes the agenda as of `now`; nothing while one asked for runs.
    void start(Date now);

    Signal<> changed;

private:
    void settle();
    void dropAcknowledgement();

    MeetingAgenda& m_agenda;
    MainQueue& m_mainQueue;
    bool m_manualRefresh = false;
    bool m_refreshFinished = false;
    std::optional<MainQueue::TimerID> m_acknowledgement;
    Connection m_agendaChanges;
};

} // namespace tovrin
