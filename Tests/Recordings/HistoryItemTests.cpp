#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"
#include "OrvelCore/Recordings/RecordingsHome/HistoryRows.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/ScopedEnvironment.hpp"

namespace tovrin {
namespace {

using Stage = RecordingInfo::Stage;
using Kind = RecordingInfo::Kind;
using Tone = HistoryRows::LinePart::Tone;

RecordingInfo record(Stage transcript, Stage summary, bool microphone, Kind kind = Kind::screen) {
    RecordingInfo info;
    info.id = "2025-01-02 10.00.00";
    info.title = "Weekly sync";
    info.kind = kind;
    info.duration = 754;
    info.transcript = transcript;
    info.summary = summary;
    info.hasMicrophone = microphone;
    info.source = "Zoom";
    info.sourceBundleID = "us.zoom.xos";
    return info;
}

TEST(HistoryItem, theStatusFollowsTheStagesAndTheMicrophone) {
    struct Case {
        const char* name;
        Stage transcript;
        Stage summary;
        bool microphone;
        Kind kind;
        std::optional<std::string> status;
        bool error;
        bool processing;
    };
    const std::optional<std::string> none;
    for (const Case& c : {
             Case{"transcribing, no microphone", Stage::running, Stage::pending, false, Kind::screen, "Transcribing",
                  false, true},
             Case{"transcribing", Stage::running, Stage::done, true, Kind::screen, "Transcribing", false, true},
             Case{"summary running", Stage::done, Stage::running, true, Kind::screen, "Writing the summary", false, true},
             Case{"summary running, no microphone", Stage::done, Stage::running, false, Kind::screen, "No audio", false,
                  true},
             Case{"failed", Stage::failed, Stage::skipped, true, Kind::screen, "Couldn\u2019t process", true, false},
             Case{"summary failed", Stage::done, Stage::failed, true, Kind::screen, "Couldn\u2019t process", true,
                  false},
             Case{"failed, no microphone", Stage::failed, Stage::skipped, false, Kind::screen, "No audio", true, false},
             Case{"queued", Stage::done, Stage::pending, true, Kind::screen, "Queued", false, false},
             Case{"pending, no microphone", Stage::pending, Stage::pending, false, Kind::screen, "No audio", false,
                  false},
             Case{"done", Stage::done, Stage::done, true, Kind::screen, none, false, false},
             Case{"done and skipped", Stage::done, Stage::skipped, true, Kind::audio, none, false, false},
             Case{"done, no microphone", Stage::done, Stage::done, false, Kind::screen, "No audio", false, false},
             Case{"voice note transcribing", Stage::running, Stage::pending, true, Kind::voiceNote, none, false, true},
             Case{"voice note failed", Stage::failed, Stage::failed, false, Kind::voiceNote, none, true, false},
             Case{"voice note queued", Stage::done, Stage::pending, true, Kind::voiceNote, none, false, false},
         }) {
        SCOPED_TRACE(c.name);
        const HistoryItem item(record(c.transcript, c.summary, c.microphone, c.kind));
        EXPECT_EQ(item.status, c.status);
        EXPECT_EQ(item.statusIsError, c.error);
        EXPECT_EQ(item.processing, c.processing);
        EXPECT_EQ(item.source.has_value(), c.kind != Kind::voiceNote);
    }
}

TEST(HistoryItem, anOwnRecordingAndATeammatesEntryMakeTheirRows) {
    auto info = record(Stage::done, Stage::done, true);
    info.shared = true;
    const HistoryItem own(info);
    EXPECT_EQ(own.id, OpenRecording::mine("2025-01-02 10.00.00"));
    EXPECT_EQ(own.owner, "Me");
    EXPECT_TRUE(own.mine);
    EXPECT_TRUE(own.shared);
    EXPECT_TRUE(own.showsTeamChip);
    EXPECT_FALSE(HistoryItem(info, false).shared) << "the given flag wins over the record's";
    EXPECT_TRUE(HistoryItem(record(Stage::done, Stage::done, true), true).shared);

    SharedEntry entry;
    entry.memberSlug = "ana-ruiz";
    entry.recordingID = "2025-01-03 09.00.00";
    entry.member = "Ana Ruiz";
    entry.title = "Roadmap";
    entry.duration = 65;
    entry.kind = Kind::audio;
    const HistoryItem teammate(entry);
    EXPECT_EQ(teammate.id, OpenRecording::ofTeam("ana-ruiz/2025-01-03 09.00.00"));
    EXPECT_TRUE(teammate.isAudio);
    EXPECT_TRUE(teammate.shared);
    EXPECT_FALSE(teammate.mine);
    EXPECT_FALSE(teammate.status);
    EXPECT_EQ(teammate.subtitle(), "Ana Ruiz \u00B7 Audio only \u00B7 1:05");
    entry.kind.reset();
    EXPECT_FALSE(HistoryItem(entry).isAudio) << "an entry without a kind is not audio";
    EXPECT_EQ(HistoryItem(entry).subtitle(), "Ana Ruiz \u00B7 Full screen \u00B7 1:05");

    HistoryItem busy(info);
    HistoryItem idle = busy;
    idle.processing = !busy.processing;
    EXPECT_NE(busy, idle);
}

TEST(HistoryItem, theSubtitleNamesTheOwnerTheKindAndTheDuration) {
    struct Case {
        const char* name;
        Kind kind;
        std::optional<std::string> source;
        double duration;
        std::string subtitle;
    };
    for (const Case& c : {Case{"screen in an application", Kind::screen, "Zoom", 754, "Me \u00B7 Zoom \u00B7 12:34"},
                          Case{"full screen", Kind::screen, std::nullopt, 59, "Me \u00B7 Full screen \u00B7 0:59"},
                          Case{"audio only", Kind::audio, std::nullopt, 3600, "Me \u00B7 Audio only \u00B7 1:00:00"},
                          Case{"audio from an application", Kind::audio, "Zoom", 61, "Me \u00B7 Zoom \u00B7 1:01"},
                          Case{"voice note", Kind::voiceNote, "Notes", 5, "Me \u00B7 Voice note \u00B7 0:05"}}) {
        SCOPED_TRACE(c.name);
        auto info = record(Stage::done, Stage::done, true, c.kind);
        info.source = c.source;
        info.duration = c.duration;
        EXPECT_EQ(HistoryItem(info).subtitle(), c.subtitle);
    }
}

TEST(HistoryItem, aMeetingsPeopleTakeThePlaceOfTheOwnerAndKind) {
    auto info = record(Stage::done, Stage::done, true);
    info.title = "Planning";
    info.meetingIdentity = Json::parse(
        R"({"people":[{"name":"Ana Ruiz","email":"ana@acme.com","isSelf":false,"isOrganizer":true},)"
        R"({"name":"Me","email":"me@home.org","isSelf":true,"isOrganizer":false}],)"
        R"("ownEmails":["me@home.org"]})");
    const HistoryItem item(info);
    ASSERT_TRUE(item.meetingLabel());
    EXPECT_EQ(item.subtitle(), *item.meetingLabel() + " \u00B7 12:34");
}

class HistoryDays : public ::testing::Test {
protected:
    HistoryDays()
        : m_zone(std::map<std::string, std::string>{{"TZ", "America/New_York"}}) {
        tzset();
    }
    ~HistoryDays() override { tzset(); }

    static Date local(int year, int month, int day, int hour, int minute) {
        std::tm moment{};
        moment.tm_year = year - 1900;
        moment.tm_mon = month - 1;
        moment.tm_mday = day;
        moment.tm_hour = hour;
        moment.tm_min = minute;
        moment.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&moment));
    }
    static HistoryItem at(const std::string& id, Date date) {
        SharedEntry entry;
        entry.memberSlug = "ana";
        entry.recordingID = id;
        entry.title = id;
        entry.createdAt = date;
        return HistoryItem(entry);
    }
    static std::vector<std::string> ids(const HistoryDay& day) {
        std::vector<std::string> names;
        for (const auto& item : day.items) names.push_back(item.title);
        return names;
    }

private:
    ScopedEnvironment m_zone;
};

TEST_F(HistoryDays, itemsAreGroupedByLocalDayNewestFirstAndStableWithinADay) {
    const Date late = local(2025, 3, 8, 23, 59);
    const Date early = local(2025, 3, 9, 0, 1);
    const Date noon = local(2025, 3, 9, 12, 0);
    const auto days = groupedByDay({at("late", late), at("early", early), at("noon-a", noon), at("noon-b", noon),
                                    at("older", local(2025, 2, 1, 8, 0))});
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].day, local(2025, 3, 9, 0, 0));
    EXPECT_EQ(ids(days[0]), (std::vector<std::string>{"noon-a", "noon-b", "early"}));
    EXPECT_EQ(days[1].day, local(2025, 3, 8, 0, 0));
    EXPECT_EQ(ids(days[1]), (std::vector<std::string>{"late"}));
    EXPECT_EQ(ids(days[2]), (std::vector<std::string>{"older"}));
    EXPECT_TRUE(groupedByDay({}).empty());

    // The day the clocks go forward is one day: 00:30 and 23:30 share it.
    const auto spring = groupedByDay({at("night", local(2025, 3, 9, 0, 30)), at("evening", local(2025, 3, 9, 23, 30))});
    ASSERT_EQ(spring.size(), 1u);
    EXPECT_EQ(ids(spring[0]), (std::vector<std::string>{"evening", "night"}));
}

// The days are found once for each run of items in one plain day: across plain days, the days
// the clocks change, their edges and an order that jumps back and forth, each item is on the
// day its own local date names, and the places name the items as grouped.
TEST_F(HistoryDays, eachItemIsOnTheDayItsLocalDateNamesAcrossTheClocksChanges) {
    const std::vector<Date> dates{
        local(2025, 11, 3, 0, 0),   local(2025, 11, 2, 23, 59), local(2025, 11, 2, 1, 30), // the clocks go back
        local(2025, 11, 2, 0, 0),   local(2025, 11, 1, 23, 59), local(2025, 11, 1, 12, 0),
        local(2025, 11, 2, 0, 0),   local(2025, 11, 1, 0, 0),   local(2025, 10, 31, 23, 59), // a plain day's edges
        local(2025, 3, 10, 0, 0),   local(2025, 3, 9, 3, 0),    local(2025, 3, 9, 1, 59), // and forward
        local(2025, 3, 9, 0, 0),    local(2025, 11, 1, 12, 0),  local(2025, 3, 8, 23, 59),
        local(2025, 11, 1, 0, 0),   local(2024, 12, 31, 23, 59), local(2025, 1, 1, 0, 0),
        local(2025, 11, 2, 1, 30) + std::chrono::hours(1), // the second 1:30 of the day
    };
    std::vector<HistoryItem> items;
    for (std::size_t i = 0; i < dates.size(); ++i) items.push_back(at("i" + std::to_string(i), dates[i]));
    const auto dayOf = [](Date date) {
        const std::time_t moment = std::chrono::system_clock::to_time_t(date);
        std::tm fields{};
        localtime_r(&moment, &fields);
        return std::pair{fields.tm_year, fields.tm_yday};
    };
    const auto places = dayPlaces(items);
    const auto grouped = groupedByDay(items);
    ASSERT_EQ(places.size(), grouped.size());
    std::size_t placed = 0;
    for (std::size_t d = 0; d < places.size(); ++d) {
        EXPECT_EQ(places[d].day, grouped[d].day);
        ASSERT_EQ(places[d].items.size(), grouped[d].items.size());
        for (std::size_t i = 0; i < places[d].items.size(); ++i) {
            const HistoryItem& item = items[places[d].items[i]];
            EXPECT_EQ(item.title, grouped[d].items[i].title);
            EXPECT_EQ(dayOf(item.date), dayOf(places[d].day)) << item.title;
            if (i > 0) {
                EXPECT_GE(items[places[d].items[i - 1]].date, item.date) << item.title;
            }
            ++placed;
        }
        if (d > 0) {
            EXPECT_GT(places[d - 1].day, places[d].day);
        }
    }
    EXPECT_EQ(placed, items.size());
    std::set<std::pair<int, int>> days;
    for (const Date date : dates) days.insert(dayOf(date));
    EXPECT_EQ(places.size(), days.size()) << "one group for each local date";
}

TEST(HistoryRows, theSecondLineShowsTheStatusOrTheSubtitleAndTheTeamMark) {
    using Part = HistoryRows::LinePart;
    auto failed = record(Stage::failed, Stage::skipped, false, Kind::audio);
    failed.source.reset();
    EXPECT_EQ(HistoryRows::secondLine(HistoryItem(failed)),
              (std::vector<Part>{{"Me \u00B7 Audio only \u00B7 ", Tone::secondary, true, false},
                                 {"No audio", Tone::danger, false, false}}));
    auto pending = failed;
    pending.transcript = Stage::pending;
    EXPECT_EQ(HistoryRows::secondLine(HistoryItem(pending))[1], (Part{"No audio", Tone::secondary, false, false}));

    auto transcribing = record(Stage::running, Stage::pending, true, Kind::audio);
    transcribing.source.reset();
    transcribing.shared = true;
    EXPECT_EQ(HistoryRows::secondLine(HistoryItem(transcribing)),
              (std::vector<Part>{{"Me \u00B7 Audio only \u00B7 ", Tone::secondary, true, false},
                                 {"Transcribing", Tone::secondary, false, false}}))
        << "no duration and no Team mark while a status shows";
    transcribing.transcript = Stage::done;
    transcribing.summary = Stage::done;
    EXPECT_EQ(HistoryRows::secondLine(HistoryItem(transcribing)),
              (std::vector<Part>{{"Me \u00B7 Audio only \u00B7 12:34", Tone::secondary, true, false},
                                 {" \u00B7 ", Tone::secondary, false, false},
                                 {"Team", Tone::accent, false, true}}));

    HistoryItem quiet(transcribing);
    quiet.showsTeamChip = false;
    EXPECT_EQ(HistoryRows::secondLine(quiet).size(), 1u);
    SharedEntry entry;
    entry.member = "Ana";
    EXPECT_EQ(HistoryRows::secondLine(HistoryItem(entry)).size(), 1u) << "a teammate's row has no Team mark";

    auto meeting = record(Stage::done, Stage::done, true);
    meeting.meetingIdentity = Json::parse(R"({"people":[{"name":"Ana Ruiz","email":"ana@acme.com","isSelf":false,"isOrganizer":false}],"ownEmails":[]})");
    const HistoryItem met(meeting);
    ASSERT_TRUE(met.meetingLabel());
    EXPECT_EQ(HistoryRows::secondLine(met),
              (std::vector<Part>{{*met.meetingLabel(), Tone::secondary, true, false},
                                 {" \u00B7 12:34", Tone::secondary, false, false}}))
        << "the label gives way, the duration never does";
}

TEST(HistoryRows, theAddToTeamButtonAndTheMenuFollowTheRow) {
    using Action = HistoryRows::MenuEntry::Action;
    struct Case {
        const char* name;
        Kind kind;
        bool shared;
        bool unfinished;
        bool hovering;
        bool status;
        bool button;
        std::vector<Action> menu;
        bool enabled;
    };
    const std::vector<Action> shareMenu{Action::open, Action::share, Action::divider, Action::trash};
    for (const Case& c : {
             Case{"hovered", Kind::screen, false, false, true, false, true, shareMenu, true},
             Case{"not hovered", Kind::screen, false, false, false, false, false, shareMenu, true},
             Case{"shared", Kind::audio, true, false, true, false, false,
                  {Action::open, Action::unshare, Action::divider, Action::trash}, true},
             Case{"voice note", Kind::voiceNote, false, false, true, false, false,
                  {Action::open, Action::divider, Action::trash}, true},
             Case{"being written", Kind::screen, false, true, true, false, false, shareMenu, false},
             Case{"with a status", Kind::screen, false, false, true, true, false, shareMenu, true},
         }) {
        SCOPED_TRACE(c.name);
        auto info = record(Stage::done, c.status ? Stage::pending : Stage::done, true, c.kind);
        info.shared = c.shared;
        const HistoryItem item(info);
        EXPECT_EQ(HistoryRows::offersAddToTeam(item, c.hovering, c.unfinished), c.button);
        const auto menu = HistoryRows::contextMenu(item, c.unfinished);
        std::vector<Action> actions;
        for (const auto& entry : menu) actions.push_back(entry.action);
        EXPECT_EQ(actions, c.menu);
        EXPECT_TRUE(menu.front().enabled) << "Open stays enabled";
        EXPECT_EQ(menu.back().enabled, c.enabled);
    }
    SharedEntry entry;
    const HistoryItem teammate(entry);
    EXPECT_FALSE(HistoryRows::offersAddToTeam(teammate, true, false));

    // Every row holds the button: each is heard with the recording it shares.
    auto plan = record(Stage::done, Stage::done, true, Kind::screen);
    plan.title = "Plan review";
    EXPECT_EQ(HistoryRows::addToTeamName(HistoryItem(plan)), "Add to Team: Plan review");
    useInterfaceLanguage("es");
    EXPECT_EQ(HistoryRows::addToTeamName(HistoryItem(plan)), "Añadir a Equipo: Plan review");
    useInterfaceLanguage("en");
    ASSERT_EQ(HistoryRows::contextMenu(teammate, false).size(), 1u);
    EXPECT_EQ(HistoryRows::contextMenu(teammate, false)[0].title, "Open");
}

} // namespace
} // namespace tovrin
