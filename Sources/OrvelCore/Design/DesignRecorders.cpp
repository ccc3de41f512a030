#include "OrvelCore/Design/DesignRecorders.hpp"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"

namespace tovrin {

void CaptureLog::append(std::string_view picture, std::string_view variant, std::string_view way) {
    std::string line(picture);
    line += "-";
    line += variant;
    line += ": ";
    line += way;
    m_lines.push_back(std::move(line));
}

std::string CaptureLog::text() const {
    std::string text;
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        if (index > 0) text += "\n";
        text += m_lines[index];
    }
    return text;
}

bool writeDesignFile(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
    try {
        writeFileAtomically(folder / name, bytes, 0644);
        return true;
    } catch (const std::exception& error) {
        Log::warning("design: " + std::string(name) + " was not written: " + error.what());
        return false;
    }
}

bool writeDesignReport(const std::filesystem::path& folder, std::string_view name, const Json& report) {
    JsonFormat format;
    format.layout = JsonFormat::Layout::pretty;
    return writeDesignFile(folder, name, writeJson(report, format));
}

std::vector<LiveTurn> sampleTurns(const std::vector<std::pair<LiveSpeakers::Who, std::string>>& lines) {
    std::vector<LiveTurn> turns;
    turns.reserve(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const double start = 600.0 + 14.0 * static_cast<double>(index);
        turns.push_back({lines[index].first, start, start + 12.0, lines[index].second});
    }
    return turns;
}

Json motionSample(bool running, Date now, Date reference) {
    const auto elapsed = std::chrono::duration<double>(now - reference).count();
    return Json{{"ms", static_cast<std::int64_t>(std::trunc(elapsed * 1000.0))}, {"running", running}};
}

std::size_t runningSampleCount(const Json& samples) {
    if (!samples.is_array()) return 0;
    std::size_t count = 0;
    for (const auto& sample : samples) {
        if (!sample.is_object()) continue;
        const auto running = sample.find("running");
        if (running != sample.end() && running->is_boolean() && running->get<bool>()) ++count;
    }
    return count;
}

Json flapPoseAngles(const std::vector<int>& milliseconds) {
    Json poses = Json::array();
    for (const int ms : milliseconds) {
        const double elapsed = static_cast<double>(ms) / 1000.0;
        const auto left = CalendarDayFlap::phase(0, 0, elapsed, false);
        const auto right = CalendarDayFlap::phase(4, 1, elapsed, false);
        poses.push_back(Json{{"ms", ms},
                             {"leftDegrees", left.degrees},
                             {"leftUpper", left.upper},
                             {"rightDegrees", right.degrees},
                             {"rightUpper", right.upper}});
    }
    return poses;
}

void recordFadeSample(Json& timeline, const std::string& scenario, double scenarioStartUptime, double uptimeNow,
                      const FadeSample& sample) {
    if (!timeline.is_array()) timeline = Json::array();
    timeline.push_back(Json{{"scenario", scenario},
                            {"edge", sample.edge},
                            {"edgeElapsedMS", sample.seconds * 1000.0},
                            {"scenarioElapsedMS", (uptimeNow - scenarioStartUptime) * 1000.0},
                            {"alpha", sample.alpha},
                            {"visible", sample.visible},
                            {"mode", sample.mode}});
}

AgendaMeeting sampleMeeting(int n, int days, Date date, const icu::TimeZone& zone) {
    static const char* const titles[] = {"Quarterly review with Arvent Logistics", "Staff — week review",
                                         "Seguimiento de proyectos", "Planificación del equipo"};
    AgendaMeeting meeting;
    meeting.id = "day-" + std::to_string(n);
    meeting.title = titles[((n % 4) + 4) % 4];
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.clone(), status));
    meeting.start = date;
    if (U_SUCCESS(status) && calendar) {
        calendar->setTime(static_cast<UDate>(
                              std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count()),
                          status);
        calendar->add(UCAL_DATE, days, status);
        const UDate moved = calendar->getTime(status);
        if (U_SUCCESS(status)) meeting.start = Date(std::chrono::milliseconds(static_cast<std::int64_t>(moved)));
    }
    meeting.end = meeting.start + std::chrono::seconds(3600);
    meeting.calendar = "Kelvane";
    meeting.joinURL = "https://teams.microsoft.com/l/meetup-join/19%3ameeting_sample%40thread.v2/0";
    return meeting;
}

std::vector<AgendaMeeting> sampleAgendaMeetings(Date base) {
    struct Row {
        const char* id;
        const char* title;
        int start; // seconds after `base`
        int end;
        std::optional<std::string> link;
    };
    const Row rows[] = {
        {"preview-1", "Follow-up with Arvent Logistics", 36000, 39600,
         "https://teams.microsoft.com/l/meetup-join/19%3ameeting_followup%40thread.v2/0"},
        {"preview-2", "Design review with Norwell Studio", 41400, 43200, "https://meet.google.com/kvn-prvw-rev"},
        {"preview-3", "Daily team Kelvane", 131400, 135000, std::nullopt}};
    std::vector<AgendaMeeting> meetings;
    for (const auto& row : rows) {
        AgendaMeeting meeting;
        meeting.id = row.id;
        meeting.title = row.title;
        meeting.start = base + std::chrono::seconds(row.start);
        meeting.end = base + std::chrono::seconds(row.end);
        meeting.calendar = "Kelvane";
        meeting.joinURL = row.link;
        meetings.push_back(std::move(meeting));
    }
    return meetings;
}

std::vector<AgendaMeeting> allDaysMeetings(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.clone(), status));
    Date anchor{};
    if (U_SUCCESS(status) && calendar) {
        calendar->clear();
        calendar->set(2026, UCAL_NOVEMBER, 4, 10, 0, 0);
        const UDate moment = calendar->getTime(status);
        if (U_SUCCESS(status)) anchor = Date(std::chrono::milliseconds(static_cast<std::int64_t>(moment)));
    }
    std::vector<AgendaMeeting> meetings;
    const int days[] = {0, 2, 5, 6};
    for (int n = 0; n < 4; ++n) meetings.push_back(sampleMeeting(n, days[n], anchor, zone));
    AgendaMeeting team;
    team.id = "day-extra";
    team.title = "Daily team";
    team.start = anchor + std::chrono::seconds(9000);
    team.end = anchor + std::chrono::seconds(12600);
    team.calendar = "Kelvane";
    meetings.insert(meetings.begin() + 1, std::move(team));
    return meetings;
}

Json allDaysReport(const AllDaysMeasurements& measured) {
    return Json{{"activeAtMid", measured.activeAtMid},
                {"dataChangeSettled", measured.dataChangeSettled},
                {"groupDay", Json::array({4, 6, 9, 10})},
                {"initialStarts", measured.initialStarts},
                {"nominalMS", 900},
                {"panelGapPX", 1},
                {"presentationMode", "injected-active"},
                {"refreshExtraStarts", measured.refreshExtraStarts},
                {"runningAfterFourHeaders", measured.runningAfterFourHeaders},
                {"settledAfterCycle", measured.settledAfterCycle},
                {"slotPX", 1}};
}

std::vector<int> flapEveryFiftyMS() {
    std::vector<int> times;
    for (int ms = 0; ms <= 900; ms += 50) times.push_back(ms);
    return times;
}

std::vector<int> flapPoseMS() {
    return {24,  68,  132, 180, 240, 294, 322, 348, 350, 378, 406, 456, 518,
            574, 618, 682, 726, 790, 834, 844, 848, 862, 876, 888, 2000};
}

std::vector<int> flapCompactMS() { return {68, 132, 180, 294, 348, 406, 456, 618, 682, 726, 834, 888, 900}; }

AgendaMeeting flapDayMeeting(std::string id, int day, const icu::TimeZone& zone) {
    AgendaMeeting meeting;
    meeting.id = std::move(id);
    meeting.title = "Planning";
    meeting.calendar = "Kelvane";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.clone(), status));
    if (U_SUCCESS(status) && calendar) {
        calendar->clear();
        calendar->set(2027, UCAL_JANUARY, day, 10, 0, 0);
        const UDate moment = calendar->getTime(status);
        if (U_SUCCESS(status)) meeting.start = Date(std::chrono::milliseconds(static_cast<std::int64_t>(moment)));
    }
    meeting.end = meeting.start + std::chrono::seconds(3600);
    return meeting;
}

Json flapMotionReport(const FlapMotionMeasurements& measured, double scale) {
    const double gap = scale > 0 ? 1.0 / scale : 1.0;
    Json poses = Json::array();
    for (int ms : flapEveryFiftyMS()) poses.push_back(ms);
    return Json{{"backgroundSettled", measured.backgroundSettled},
                {"compactNumberFontPT", 20},
                {"compactPanelPT", Json::array({18, 36})},
                {"compactTilePT", Json::array({36 + gap, 36})},
                {"contactCropOccupancy", 24.0 / 35.0},
                {"cycleDurationsMS", Json::array({Json::array({270, 280, 270}), Json::array({280, 270, 270})})},
                {"initialStarts", measured.initialStarts},
                {"labelFontPT", 12},
                {"maxSeatDegrees", 2},
                {"maxSeatMS", 56},
                {"nominalMS", 900},
                {"outerEdgeCount", 1},
                {"panelGapPT", gap},
                {"panelGapPX", 1},
                {"posesMS", poses},
                {"reducedMotionNewStarts", measured.reducedMotionNewStarts},
                {"refreshFocusReconstructNewStarts", measured.refreshFocusReconstructNewStarts},
                {"releaseMS", Json::array({24, 68})},
                {"renderPoseAngles", flapPoseAngles(flapPoseMS())},
                {"reopenNewStarts", measured.reopenNewStarts},
                {"slotPX", 1},
                {"transitions", measured.transitions.is_array() ? measured.transitions : Json::array()},
                {"wideNumberFontPT", 28},
                {"widePanelPT", Json::array({24, 48})},
                {"wideTilePT", Json::array({48 + gap, 48})}};
}

Json widgetMotionReport(const WidgetMotionMeasurements& measured) {
    const auto list = [](const Json& value) { return value.is_array() ? value : Json::array(); };
    return Json{{"acceptanceIsSynthetic", true},
                {"camera", "native-fixed"},
                {"captureNote", widgetCaptureNote},
                {"cursor", "none"},
                {"durationMS", 120},
                {"fixtureRecordActions", measured.fixtureRecordActions},
                {"frames", list(measured.frames)},
                {"immediateReducedHidden", measured.immediateReducedHidden},
                {"immediateReducedVisible", measured.immediateReducedVisible},
                {"oneShot", true},
                {"panelPT", Json::array({520, 72})},
                {"radiusPT", 22},
                {"recordingPT", Json::array({320, 44})},
                {"reminderPT", Json::array({480, 44})},
                {"runtimeSamplingTargetMS", 8},
                {"runtimeTimeline", list(measured.timeline)},
                {"singlePanelReused", measured.singlePanelReused}};
}

std::vector<SharedEntry> sampleTeamEntries(const std::vector<RecordingInfo>& shared) {
    const auto entryOf = [](const std::string& member, const std::string& slug, const std::string& id) {
        SharedEntry entry;
        entry.recordingID = id;
        entry.member = member;
        entry.memberSlug = slug;
        entry.folder = "members/" + slug + "/" + id + "/";
        return entry;
    };
    // The user's own shared recordings are under the user's own name: the lists show each once.
    const std::string self(sampleMemberName);
    std::vector<SharedEntry> entries;
    for (const RecordingInfo& record : shared) {
        SharedEntry entry = entryOf(self, TeamSettings::slug(self), record.id);
        entry.title = record.title;
        entry.createdAt = record.createdAt;
        entry.duration = record.duration;
        entry.videoFile = record.videoFile;
        entry.hasSummary = record.summary == RecordingInfo::Stage::done;
        entry.hasTranscript = record.transcript == RecordingInfo::Stage::done;
        entry.sharedAt = record.createdAt;
        entry.source = record.source;
        entry.sourceBundleID = record.sourceBundleID;
        entry.kind = record.kind;
        entries.push_back(std::move(entry));
    }
    if (shared.empty()) return entries;

    // The teammates' own recordings, a few hours apart before the newest shared one.
    struct Teammate {
        const char* member;
        const char* title;
        int hoursBefore;
        double duration;
        const char* source;
    };
    static const Teammate teammates[] = {
        {"Ana Ruiz", "Pricing page walkthrough", 3, 742, "Firefox"},
        {"Jonas Berg", "Release checklist review", 26, 1310, "Zoom"},
        {"Priya Natarajan", "Customer interview notes", 51, 2280, "Google Meet"},
    };
    Date newest = shared.front().createdAt;
    for (const RecordingInfo& record : shared) newest = std::max(newest, record.createdAt);
    for (const Teammate& teammate : teammates) {
        const Date created = newest - std::chrono::hours(teammate.hoursBefore);
        const std::string id = posixDateString(created, "yyyy-MM-dd HH.mm.ss");
        SharedEntry entry = entryOf(teammate.member, TeamSettings::slug(teammate.member), id);
        entry.title = teammate.title;
        entry.createdAt = created;
        entry.sharedAt = created + std::chrono::minutes(20);
        entry.duration = teammate.duration;
        entry.videoFile = shared.front().videoFile;
        entry.hasSummary = true;
        entry.hasTranscript = true;
        entry.source = teammate.source;
        entry.kind = RecordingInfo::Kind::screen;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::function<void()> fixtureRecordAction(MeetingReminderAction action, int& records, RecordingIndicator& indicator) {
    switch (action) {
    case MeetingReminderAction::join:
    case MeetingReminderAction::dismiss: return {};
    case MeetingReminderAction::record:
        return [&records, &indicator] {
            ++records;
            indicator.showRecording("Microsoft Teams", true, true, false);
        };
    }
    return {};
}

void sampleSettings(Settings& settings) {
    settings.team.endpoint = "https://s3.example-storage.net";
    settings.team.region = "eu-central-1";
    settings.team.bucket = "kelvane-recordings";
    settings.team.memberName = std::string(sampleMemberName);
}

} // namespace tovrin
