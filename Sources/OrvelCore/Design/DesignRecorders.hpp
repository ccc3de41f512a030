#pragma once

#include <unicode/uversion.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/CalendarMeetingReminders.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"
#include "OrvelCore/Transcription/LiveSpeakers.hpp"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace tovrin {

// The lines "<picture>-<variant>: <way>" of every capture of a run, in capture order.
class CaptureLog {
public:
    static constexpr std::string_view fileName = "capture-log.txt";

    void append(std::string line) { m_lines.push_back(std::move(line)); }
    void append(std::string_view picture, std::string_view variant, std::string_view way);
    const std::vector<std::string>& lines() const { return m_lines; }

    // The lines joined by "\n", without a newline after the last.
    std::string text() const;

private:
    std::vector<std::string> m_lines;
};

// Writes `bytes` as `name` in `folder` atomically (a link at the name is replaced, never
// followed). A failure is logged as "warning: design: …" and gives false.
bool writeDesignFile(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// A report: pretty-printed, keys sorted.
bool writeDesignReport(const std::filesystem::path& folder, std::string_view name, const Json& report);

// The sample live transcript: line i from 600 + 14 i s to 612 + 14 i s.
std::vector<LiveTurn> sampleTurns(const std::vector<std::pair<LiveSpeakers::Who, std::string>>& lines);

// {"ms", "running"} for a motion report: milliseconds since `reference`, truncated.
Json motionSample(bool running, Date now, Date reference);
// The samples whose "running" is the Bool true.
std::size_t runningSampleCount(const Json& samples);

// The poses of the day flap's two cards (digit 0 on the left, digit 4 on the right) at each
// time, in whole milliseconds, with motion on.
Json flapPoseAngles(const std::vector<int>& milliseconds);

// One more sample of a fade for the fade report: which edge, how far into that edge's fade
// and into the scenario, and what the panel showed.
struct FadeSample {
    std::string edge;
    double seconds = 0; // since this edge's fade began
    double alpha = 0;
    bool visible = false;
    std::string mode;
};
void recordFadeSample(Json& timeline, const std::string& scenario, double scenarioStartUptime, double uptimeNow,
                      const FadeSample& sample);

// The sample calendar meeting n (0 to 3) `days` calendar days after `date`, an hour long.
AgendaMeeting sampleMeeting(int n, int days, Date date, const icu::TimeZone& zone);

// The three meetings the agenda pictures show, on the calendar "Kelvane", timed from `base`
// (the start of the day the pictures show): 10:00 to 11:00 and 11:30 to 12:00 with a Teams and a
// Meet link, and 12:30 to 13:30 the next day without one.
std::vector<AgendaMeeting> sampleAgendaMeetings(Date base);

// The meetings of the all-days pictures: the sample meetings 0 to 3 on 0, 2, 5 and 6 calendar
// days after 4 November 2026 at 10:00 in `zone`, with a team meeting at 12:30 on the first day
// second in the list, so that the agenda shows four days and the first of them twice.
std::vector<AgendaMeeting> allDaysMeetings(const icu::TimeZone& zone);

// What the all-days pictures measured of the live entrance of the day flaps.
struct AllDaysMeasurements {
    bool activeAtMid = false;             // the application active, the recordings window key
    bool dataChangeSettled = false;       // no entrance running right after the meetings changed
    bool runningAfterFourHeaders = false; // the entrance running after the four later plays
    bool settledAfterCycle = false;       // no entrance running after the live pictures
    int initialStarts = 0;
    int refreshExtraStarts = 0;
};
// The all-days report: the measurements and the layout's fixed figures.
Json allDaysReport(const AllDaysMeasurements& measured);

// The moments, in whole milliseconds of the entrance, at which the day flap pictures hold it:
// every 50 ms from 0 to 900, then the poses worth a look (a card's release, a stage's edges
// and its settling, and long after the end) in the wide layout; a shorter list in the compact.
std::vector<int> flapEveryFiftyMS();
std::vector<int> flapPoseMS();
std::vector<int> flapCompactMS();

// The one meeting of a day flap picture: "Planning" at 10:00 on `day` January 2027 in `zone`,
// an hour long, on the calendar "Kelvane", with no link.
AgendaMeeting flapDayMeeting(std::string id, int day, const icu::TimeZone& zone);

// What the day flap pictures measured of the live entrance: the starts each step added and
// whether an entrance armed just before the window was hidden had ended with it.
struct FlapMotionMeasurements {
    bool backgroundSettled = false;
    int initialStarts = 0;
    int refreshFocusReconstructNewStarts = 0;
    int reopenNewStarts = 0;
    int reducedMotionNewStarts = 0;
    Json transitions = Json::array(); // the {"ms", "running"} samples, in the order taken
};
// The flap motion report: the measurements, the poses of the two cards and the flap's fixed
// figures; `scale` is the window's device pixels per point (the gap between the cards is one
// device pixel).
Json flapMotionReport(const FlapMotionMeasurements& measured, double scale);

// What the meeting widget's fade pictures measured: the alpha sampled while the reminder
// faded in and out, every fade step the pill reported, and how the pill behaved at once with
// reduced motion.
struct WidgetMotionMeasurements {
    Json frames = Json::array();   // the enter samples, then the exit samples
    Json timeline = Json::array(); // one entry a fade step, in the order reported
    int fixtureRecordActions = 0;
    bool singlePanelReused = false;
    bool immediateReducedVisible = false;
    bool immediateReducedHidden = false;
};
// The widget motion report: the measurements beside the pill's fixed figures.
Json widgetMotionReport(const WidgetMotionMeasurements& measured);
inline constexpr std::string_view widgetCaptureNote =
    "Single-window captures show native content independently of NSWindow opacity. Frame names are sample "
    "indices; actual timing and window alpha are recorded here, not inferred from bitmap opacity.";

// The team list the pictures show: the shared sample records under the sample member's own
// name, then three teammates' recordings of their own (none when nothing is shared).
std::vector<SharedEntry> sampleTeamEntries(const std::vector<RecordingInfo>& shared);

// Counts a start of the calendar entrance: the published start time is present.
inline void countStarts(const std::optional<Date>& started, int& starts) {
    if (started) ++starts;
}

// What the reminder's buttons do in the pictures: recording starts the pill (and is counted),
// joining and dismissing do nothing.
class RecordingIndicator;
std::function<void()> fixtureRecordAction(MeetingReminderAction action, int& records, RecordingIndicator& indicator);

// Fills in the settings every design picture shows, among them a team on an S3-compatible
// bucket under a sample member name.
void sampleSettings(Settings& settings);
inline constexpr std::string_view sampleMemberName = "Marta Quiroga";

} // namespace tovrin
