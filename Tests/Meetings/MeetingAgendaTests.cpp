#include "OrvelCore/Meetings/MeetingAgenda.hpp"

#include <gtest/gtest.h>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Authorization = LocalCalendars::Authorization;
using Event = LocalCalendars::Event;
using Participant = LocalCalendars::Participant;

class FakeLocalCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return status; }
    std::vector<Event> events(Date from, Date to) override {
        asked.emplace_back(from, to);
        return stored;
    }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }

    Authorization status = Authorization::notDetermined;
    std::vector<Event> stored;
    std::vector<std::pair<Date, Date>> asked;
};

class FakeOnlineCalendars final : public OnlineCalendars {
public:
    void loadStoredAccounts() override { ++loads; }
    bool anyConnected() const override { return connected; }
    int revision() const override { return m_revision; }
    bool usesLocalCalendars() const override { return usesLocal; }
    void upcomingMeetings(Date, std::function<void(Upcoming)> completion) override {
        pending.push_back(std::move(completion));
    }
    void bump() {
        ++m_revision;
        revisionChanged.emit();
    }
    void answer(Upcoming upcoming) {
        auto completion = std::move(pending.front());
        pending.erase(pending.begin());
        completion(std::move(upcoming));
    }

    bool connected = false;
    bool usesLocal = true;
    int loads = 0;
    std::vector<std::function<void(Upcoming)>> pending;

private:
    int m_revision = 0;
};

AgendaMeeting online(std::string id, Date start, std::optional<std::string> externalID = std::nullopt) {
    AgendaMeeting meeting;
    meeting.id = std::move(id);
    meeting.title = "Sync";
    meeting.start = start;
    meeting.end = start + 30min;
    meeting.calendar = "Google";
    meeting.externalID = std::move(externalID);
    return meeting;
}

Event event(std::string identifier, Date start) {
    Event result;
    result.eventIdentifier = identifier;
    result.calendarItemIdentifier = "item-" + identifier;
    result.title = "Local sync";
    result.start = start;
    result.end = start + 30min;
    result.calendarTitle = "Home";
    return result;
}

std::vector<std::string> ids(const std::vector<AgendaMeeting>& meetings) {
    std::vector<std::string> result;
    for (const auto& meeting : meetings)
        result.push_back(meeting.id);
    return result;
}

class MeetingAgendaTest : public ::testing::Test {
protected:
    MeetingAgendaTest() {
        queue.setNow(Date{} + std::chrono::seconds(1'767'225'600));
        agenda.onChange = [this](const std::vector<AgendaMeeting>& list) { told.push_back(ids(list)); };
        agenda.use({queue, queue, onlineCalendars, local});
    }
    Date now() const { return queue.now(); }

    ManualMainQueue queue;
    FakeOnlineCalendars onlineCalendars;
    FakeLocalCalendars local;
    MeetingAgenda agenda;
    std::vector<std::vector<std::string>> told;
};

TEST_F(MeetingAgendaTest, withoutOnlineCalendarsTheLocalOnesServeWhenAllowed) {
    struct Case {
        const char* name;
        Authorization status;
        bool usesLocal;
        bool connected;
        bool accessDenied;
        std::vector<std::string> meetings;
    };
    const Case cases[] = {
        {"full access", Authorization::fullAccess, true, true, false, {"e1|1767229200.0"}},
        {"full access but not chosen", Authorization::fullAccess, false, false, false, {}},
        {"not determined (Linux)", Authorization::notDetermined, true, false, false, {}},
        {"denied", Authorization::denied, true, false, true, {}},
        {"write only", Authorization::writeOnly, true, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        local.status = c.status;
        onlineCalendars.usesLocal = c.usesLocal;
        local.stored = {event("e1", now() + 1h), event("gone", now() - 2h)};
        agenda.refresh(now());
        EXPECT_EQ(agenda.connected, c.connected);
        EXPECT_EQ(agenda.accessDenied, c.accessDenied);
        EXPECT_EQ(ids(agenda.meetings()), c.meetings);
        EXPECT_FALSE(agenda.loading);
    }
}

TEST_F(MeetingAgendaTest, theOnlineLoadMergesWithLocalMeetingsOnlineFirst) {
    onlineCalendars.connected = true;
    local.status = Authorization::fullAccess;
    auto shared = event("mac-1", now() + 1h);
    shared.externalIdentifier = "evt-1";
    local.stored = {shared, event("mac-2", now() + 3h)};
    agenda.refresh(now());
    EXPECT_TRUE(agenda.loading);
    EXPECT_TRUE(agenda.connected);
    agenda.refresh(now());
    EXPECT_EQ(onlineCalendars.pending.size(), 1u) << "one load at a time";
    onlineCalendars.answer({{online("g-1", now() + 1h, "evt-1"), online("g-0", now() + 2h)}, false});
    EXPECT_FALSE(agenda.loading);
    EXPECT_EQ(ids(agenda.meetings()), (std::vector<std::string>{"g-1", "g-0", "mac-2|1767236400.0"}));
    EXPECT_EQ(agenda.loadError, std::nullopt);
}

TEST_F(MeetingAgendaTest, aFailedLoadKeepsWhatItCanAndSaysSo) {
    onlineCalendars.connected = true;
    agenda.refresh(now());
    onlineCalendars.answer({{online("g-1", now() + 1h)}, false});
    ASSERT_EQ(ids(agenda.meetings()), std::vector<std::string>{"g-1"});

    agenda.refresh(now());
    onlineCalendars.answer({{}, true});
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"g-1"}) << "a failure with nothing keeps the list";
    EXPECT_EQ(agenda.loadError, "Could not load all meetings. Check your calendar connections.");

    agenda.refresh(now());
    onlineCalendars.answer({{online("o-1", now() + 2h)}, true});
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"o-1"}) << "one source failed: the rest shows";
    EXPECT_TRUE(agenda.loadError);

    agenda.refresh(now());
    onlineCalendars.answer({{online("o-1", now() + 2h)}, false});
    EXPECT_FALSE(agenda.loadError);
}

TEST_F(MeetingAgendaTest, aConnectionChangeEmptiesTheListAndDropsTheRunningLoad) {
    onlineCalendars.connected = true;
    agenda.refresh(now());
    onlineCalendars.answer({{online("g-1", now() + 1h)}, false});
    agenda.refresh(now());
    onlineCalendars.bump(); // an account was connected meanwhile
    queue.runPending();
    EXPECT_TRUE(agenda.meetings().empty()) << "emptied before the new load completes";
    ASSERT_EQ(onlineCalendars.pending.size(), 2u);
    onlineCalendars.answer({{online("stale", now() + 1h)}, false});
    EXPECT_TRUE(agenda.meetings().empty()) << "the load of the old revision is dropped";
    onlineCalendars.answer({{online("fresh", now() + 1h)}, false});
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"fresh"});
}

TEST_F(MeetingAgendaTest, aChangeOfTheLocalCalendarsRefreshesOnTheMainQueue) {
    local.status = Authorization::fullAccess;
    agenda.refresh(now());
    EXPECT_TRUE(agenda.meetings().empty());

    local.stored = {event("added", now() + 1h)};
    local.changed.emit();
    EXPECT_TRUE(agenda.meetings().empty()) << "the refresh waits for the main queue";
    queue.runPending();
    EXPECT_EQ(ids(agenda.meetings()), (std::vector<std::string>{"added|1767229200.0"}));
}

TEST_F(MeetingAgendaTest, anEqualListStillReachesOnChangeAndAPreviewStays) {
    int publications = 0;
    auto subscription = agenda.changed.connect([&] { ++publications; });
    agenda.setMeetings({online("a", now() + 1h)});
    agenda.setMeetings({online("a", now() + 1h)});
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(told.size(), 2u);

    agenda.preview({online("sample", now() + 1h)}, true, false);
    local.status = Authorization::fullAccess;
    agenda.refresh(now());
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"sample"});
    EXPECT_EQ(onlineCalendars.loads, 0);
}

TEST(MeetingAgendaLocalEvents, eventsAndParticipantsBecomeMeetingsAndPeople) {
    const Date start = Date{} + std::chrono::seconds(1'767'225'600) + 250ms;
    auto base = event("e", start);
    base.location = "Room 4";
    base.notes = "Join https://zoom.us/j/1 or https://meet.google.com/abc-defg-hij";
    base.organizer = Participant{"Ann Lee", "mailto:ann@acme.com", false, false, false};
    base.attendees = {Participant{"Me", "mailto:me@home.org", true, false, false},
                      Participant{"Ben", "mailto:ben@acme.com", false, true, false},
                      Participant{"Room", "mailto:room@acme.com", false, false, true},
                      Participant{"Cid", "https://example.com/cid", false, false, false},
                      Participant{std::nullopt, "MAILTO:dee@acme.com", false, false, false}};
    const auto meeting = MeetingAgenda::localMeeting(base);
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->id, "e|1767225600.25");
    EXPECT_EQ(meeting->joinURL, std::optional<std::string>("https://zoom.us/j/1"));
    EXPECT_EQ(meeting->joinAliases, std::vector<std::string>{"https://meet.google.com/abc-defg-hij"});
    EXPECT_EQ(meeting->calendar, "Home");
    ASSERT_TRUE(meeting->identity);
    std::vector<std::string> emails;
    for (const auto& person : meeting->identity->people)
        emails.push_back(person.email + (person.isSelf ? " self" : "") + (person.isOrganizer ? " organizer" : ""));
    EXPECT_EQ(emails, (std::vector<std::string>{"me@home.org self", "dee@acme.com", "ann@acme.com organizer"}));

    struct Case {
        const char* name;
        std::function<void(Event&)> change;
        bool kept;
        std::string title;
    };
    const Case cases[] = {
        {"all day", [](Event& e) { e.allDay = true; }, false, ""},
        {"cancelled", [](Event& e) { e.cancelled = true; }, false, ""},
        {"declined by the user", [](Event& e) { e.attendees.push_back({"Me", "mailto:me@x.org", true, true, false}); },
         false, ""},
        {"no end", [](Event& e) { e.end.reset(); }, false, ""},
        {"an empty title", [](Event& e) { e.title = ""; }, true, "Meeting"},
        {"a title of spaces stays", [](Event& e) { e.title = "   "; }, true, "   "},
        {"no event identifier", [](Event& e) { e.eventIdentifier.reset(); }, true, "Local sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = event("e", start);
        c.change(changed);
        const auto result = MeetingAgenda::localMeeting(changed);
        ASSERT_EQ(result.has_value(), c.kept);
        if (result) {
            EXPECT_EQ(result->title, c.title);
        }
    }
    auto unnamed = event("e", start);
    unnamed.eventIdentifier.reset();
    EXPECT_EQ(MeetingAgenda::localMeeting(unnamed)->id, "item-e|1767225600.25");
}

} // namespace
} // namespace tovrin
