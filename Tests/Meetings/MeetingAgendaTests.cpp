#include "OrvelCore/Meetings/MeetingAgenda.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Meetings/AgendaListing.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Authorization = LocalCalendars::Authorization;
using Event = LocalCalendars::Event;
using Participant = LocalCalendars::Participant;

// Answers each read later on the main queue with the stored events, or, while `holding`,
// keeps it until the test answers it.
class FakeLocalCalendars final : public LocalCalendars {
public:
    explicit FakeLocalCalendars(MainQueue& queue)
        : m_queue(queue) {}

    Authorization authorization() override { return status; }
    bool starting() override { return startsStill; }
    std::vector<Event> events(Date, Date) override {
        ADD_FAILURE() << "the agenda waited for the calendar store";
        return {};
    }
    void readEvents(Date from, Date to, std::function<void(Reading)> completion) override {
        asked.emplace_back(from, to);
        if (holding) {
            held.push_back(std::move(completion));
            return;
        }
        m_queue.post([this, completion = std::move(completion)] { completion({stored}); });
    }
    void requestAccess(std::function<void(bool)> completion) override { completion(false); }

    // Answers the oldest read kept: with the stored events, or with none and not in full, as a
    // store does that did not answer in time.
    void answer(bool inTime = true) { answer(inTime ? Reading{stored} : Reading{{}, false}); }
    void answer(Reading reading) {
        ASSERT_FALSE(held.empty());
        auto completion = std::move(held.front());
        held.erase(held.begin());
        completion(std::move(reading));
    }

    // The store's first start ends: it answered (full access) or not, and says so.
    void finishStart(bool answered) {
        startsStill = false;
        if (answered) status = Authorization::fullAccess;
        changed.emit();
    }

    Authorization status = Authorization::notDetermined;
    bool startsStill = false;
    std::vector<Event> stored;
    std::vector<std::pair<Date, Date>> asked;
    bool holding = false;
    std::vector<std::function<void(Reading)>> held;

private:
    MainQueue& m_queue;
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

Event::Details details(std::string identifier) {
    Event::Details result;
    result.eventIdentifier = identifier;
    result.calendarItemIdentifier = "item-" + identifier;
    result.title = "Local sync";
    result.calendarTitle = "Home";
    return result;
}

Event event(std::string identifier, Date start, std::function<void(Event::Details&)> change = {}) {
    Event result;
    auto about = details(std::move(identifier));
    if (change) change(about);
    result.details = std::make_shared<const Event::Details>(std::move(about));
    result.start = start;
    result.end = start + 30min;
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
    FakeLocalCalendars local{queue};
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
        queue.runPending();
        EXPECT_EQ(agenda.connected, c.connected);
        EXPECT_EQ(agenda.accessDenied, c.accessDenied);
        EXPECT_EQ(ids(agenda.meetings()), c.meetings);
        EXPECT_FALSE(agenda.loading);
    }
}

TEST_F(MeetingAgendaTest, theOnlineLoadMergesWithLocalMeetingsOnlineFirst) {
    onlineCalendars.connected = true;
    local.status = Authorization::fullAccess;
    local.stored = {event("mac-1", now() + 1h, [](Event::Details& e) { e.externalIdentifier = "evt-1"; }),
                    event("mac-2", now() + 3h)};
    agenda.refresh(now());
    EXPECT_TRUE(agenda.loading);
    EXPECT_TRUE(agenda.connected);
    agenda.refresh(now());
    EXPECT_EQ(onlineCalendars.pending.size(), 1u) << "one load at a time";
    onlineCalendars.answer({{online("g-1", now() + 1h, "evt-1"), online("g-0", now() + 2h)}, false});
    EXPECT_TRUE(agenda.loading) << "until this computer's calendars answered";
    EXPECT_TRUE(agenda.meetings().empty());
    queue.runPending();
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
    queue.runPending();
    EXPECT_TRUE(agenda.meetings().empty());

    local.stored = {event("added", now() + 1h)};
    local.changed.emit();
    EXPECT_TRUE(agenda.meetings().empty()) << "the refresh waits for the main queue";
    queue.runPending();
    EXPECT_EQ(ids(agenda.meetings()), (std::vector<std::string>{"added|1767229200.0"}));
}

// The store of this computer's calendars may take seconds to answer, or not answer at all: a
// refresh asks it and returns, and its answer publishes later.
TEST_F(MeetingAgendaTest, aRefreshNeverWaitsForTheCalendarsOnThisComputer) {
    local.status = Authorization::fullAccess;
    local.holding = true;
    local.stored = {event("e1", now() + 1h)};
    agenda.refresh(now());
    ASSERT_EQ(local.asked.size(), 1u);
    EXPECT_EQ(local.asked[0], std::make_pair(now(), now() + 7 * 24h)) << "the window from now";
    EXPECT_TRUE(agenda.connected);
    EXPECT_TRUE(agenda.meetings().empty());
    EXPECT_EQ(told, std::vector<std::vector<std::string>>{{}}) << "only the list emptied by the first refresh";

    local.answer();
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"e1|1767229200.0"});
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(MeetingAgendaTest, aRefreshWhileAReadIsInHandReadsOnceMoreAfterItWithTheTimeThen) {
    local.status = Authorization::fullAccess;
    local.holding = true;
    local.stored = {event("e1", now() + 1h)};
    agenda.refresh(now());
    queue.advanceBy(30s);
    agenda.refresh(now());
    local.changed.emit();
    queue.runPending();
    EXPECT_EQ(local.asked.size(), 1u) << "one read at a time";

    local.answer();
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"e1|1767229200.0"}) << "the first answer shows at once";
    ASSERT_EQ(local.asked.size(), 2u) << "the refreshes that came meanwhile read once more";
    EXPECT_EQ(local.asked[1].first, now());
    local.stored.push_back(event("e2", now() + 2h));
    local.answer();
    EXPECT_EQ(ids(agenda.meetings()), (std::vector<std::string>{"e1|1767229200.0", "e2|1767232830.0"}));
    EXPECT_EQ(local.asked.size(), 2u);
}

TEST_F(MeetingAgendaTest, aReadTheStoreDoesNotAnswerInTimeKeepsTheLastGoodMeetings) {
    LogCapture log;
    local.status = Authorization::fullAccess;
    local.holding = true;
    local.stored = {event("e1", now() + 1h), event("e2", now() + 5h)};
    agenda.refresh(now());
    local.answer();
    ASSERT_EQ(ids(agenda.meetings()).size(), 2u);

    queue.advanceBy(2h); // e1 is over meanwhile
    agenda.refresh(now());
    local.answer(false);
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"e2|1767243600.0"}) << "the last good list, as of now";
    EXPECT_EQ(told.size(), 3u);
    EXPECT_TRUE(log.contains("agenda: the calendars on this computer could not be read in full"));
    EXPECT_TRUE(agenda.localIncomplete);

    // With an online calendar too, the online meetings join the last good ones of the computer.
    onlineCalendars.connected = true;
    onlineCalendars.bump();
    queue.runPending();
    onlineCalendars.answer({{online("g-1", now() + 1h)}, false});
    local.answer(false);
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"g-1"}) << "a new connection starts afresh";
    agenda.refresh(now());
    onlineCalendars.answer({{online("g-1", now() + 1h)}, false});
    local.answer();
    EXPECT_EQ(ids(agenda.meetings()), (std::vector<std::string>{"g-1", "e2|1767243600.0"}));
    agenda.refresh(now());
    onlineCalendars.answer({{online("g-1", now() + 1h)}, false});
    local.answer(false);
    EXPECT_EQ(ids(agenda.meetings()), (std::vector<std::string>{"g-1", "e2|1767243600.0"}));
    EXPECT_FALSE(agenda.loading);
}

// One calendar or one repeating event that did not answer in time leaves out only itself: the
// events that were read show, and the agenda says that the calendars were not read in full
// until a read is whole again.
TEST_F(MeetingAgendaTest, aReadThatLeftSomethingOutShowsWhatWasReadAndSaysSo) {
    local.status = Authorization::fullAccess;
    local.holding = true;
    local.stored = {event("e1", now() + 1h), event("e2", now() + 5h)};
    agenda.refresh(now());
    local.answer();
    ASSERT_FALSE(agenda.localIncomplete);

    int changes = 0;
    auto counting = agenda.changed.connect([&] { ++changes; });
    agenda.refresh(now());
    local.answer(LocalCalendars::Reading{{event("e2", now() + 5h)}, false});
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"e2|1767243600.0"}) << "what was read";
    EXPECT_TRUE(agenda.localIncomplete);
    EXPECT_GT(changes, 0);

    agenda.refresh(now());
    local.answer();
    EXPECT_EQ(ids(agenda.meetings()).size(), 2u);
    EXPECT_FALSE(agenda.localIncomplete);
}

TEST_F(MeetingAgendaTest, aConnectionChangeDropsTheAnswerOfTheReadInHand) {
    local.status = Authorization::fullAccess;
    local.holding = true;
    local.stored = {event("stale", now() + 1h)};
    agenda.refresh(now());
    onlineCalendars.bump();
    queue.runPending();
    ASSERT_EQ(local.asked.size(), 2u) << "the change reads afresh at once";
    local.answer();
    EXPECT_TRUE(agenda.meetings().empty()) << "the answer of the read before the change is dropped";
    local.stored = {event("fresh", now() + 1h)};
    local.answer();
    EXPECT_EQ(ids(agenda.meetings()), std::vector<std::string>{"fresh|1767229200.0"});

    // Turned off while a read is in hand: its answer shows nothing.
    agenda.refresh(now());
    onlineCalendars.usesLocal = false;
    agenda.refresh(now());
    EXPECT_TRUE(agenda.meetings().empty());
    local.answer();
    EXPECT_TRUE(agenda.meetings().empty());
}

// While the first read of the connected calendars is out, an empty list is not yet "nothing on
// your calendars": the agenda says nothing until the read answers, and nothing again after a
// change of connections; a later read keeps the notice it had.
TEST_F(MeetingAgendaTest, nothingIsSaidOfTheCalendarsUntilTheirFirstReadAnswers) {
    using AgendaListing::Notice;
    const auto notice = [this] { return AgendaListing::content(agenda, now()).notice; };
    struct Case {
        const char* name;
        bool online;
    };
    for (const Case c : {Case{"this computer's calendars", false}, Case{"an online calendar", true}}) {
        SCOPED_TRACE(c.name);
        local.status = Authorization::fullAccess;
        local.holding = true;
        onlineCalendars.connected = c.online;
        onlineCalendars.bump(); // a change of connections refreshes by itself
        agenda.refresh(now());
        EXPECT_TRUE(agenda.connected);
        EXPECT_EQ(notice(), Notice::none) << "the first read is out";
        if (c.online) onlineCalendars.answer({{}, false});
        local.answer();
        EXPECT_EQ(notice(), Notice::empty) << "the first read found nothing";

        agenda.refresh(now());
        EXPECT_EQ(notice(), Notice::empty) << "a later read keeps what the last one said";
        if (c.online) onlineCalendars.answer({{}, false});
        local.answer();
        local.holding = false;
    }
}

// The store's first start is part of the calendars' first read: while it is in hand the agenda
// says neither that no calendar is connected nor that they are empty. A store that answers then
// gives its read; one that does not is a computer without calendars.
TEST_F(MeetingAgendaTest, nothingIsSaidOfTheCalendarsWhileTheirStoreStarts) {
    using AgendaListing::Notice;
    const auto notice = [this] { return AgendaListing::content(agenda, now()).notice; };
    struct Case {
        const char* name;
        bool answers;
        Notice after;
    };
    for (const Case c :
         {Case{"the store answers", true, Notice::empty}, Case{"it does not", false, Notice::disconnected}}) {
        SCOPED_TRACE(c.name);
        local.status = Authorization::notDetermined;
        local.startsStill = true;
        onlineCalendars.bump(); // a change of connections starts the agenda over
        queue.runPending();
        EXPECT_FALSE(agenda.connected);
        EXPECT_EQ(notice(), Notice::none) << "the store is starting";

        local.finishStart(c.answers);
        queue.runPending(); // the store's notice refreshes the agenda, which reads it
        EXPECT_EQ(notice(), c.after);
    }

    // Calendars the user chose not to read are no part of a start.
    local.status = Authorization::notDetermined;
    local.startsStill = true;
    onlineCalendars.usesLocal = false;
    onlineCalendars.bump();
    queue.runPending();
    EXPECT_EQ(notice(), Notice::disconnected);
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
    const auto base = event("e", start, [](Event::Details& e) {
        e.location = "Room 4";
        e.notes = "Join https://zoom.us/j/1 or https://meet.google.com/abc-defg-hij";
        e.organizer = Participant{"Ann Lee", "mailto:ann@acme.com", false, false, false};
        e.attendees = {Participant{"Me", "mailto:me@home.org", true, false, false},
                       Participant{"Ben", "mailto:ben@acme.com", false, true, false},
                       Participant{"Room", "mailto:room@acme.com", false, false, true},
                       Participant{"Cid", "https://example.com/cid", false, false, false},
                       Participant{std::nullopt, "MAILTO:dee@acme.com", false, false, false}};
    });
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
        std::function<void(Event::Details&)> changeDetails;
        bool kept;
        std::string title;
    };
    const Case cases[] = {
        {"all day", [](Event& e) { e.allDay = true; }, {}, false, ""},
        {"cancelled", {}, [](Event::Details& e) { e.cancelled = true; }, false, ""},
        {"declined by the user", {},
         [](Event::Details& e) { e.attendees.push_back({"Me", "mailto:me@x.org", true, true, false}); }, false, ""},
        {"no end", [](Event& e) { e.end.reset(); }, {}, false, ""},
        {"an empty title", {}, [](Event::Details& e) { e.title = ""; }, true, "Meeting"},
        {"a title of spaces stays", {}, [](Event::Details& e) { e.title = "   "; }, true, "   "},
        {"no event identifier", {}, [](Event::Details& e) { e.eventIdentifier.reset(); }, true, "Local sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = event("e", start, c.changeDetails);
        if (c.change) c.change(changed);
        const auto result = MeetingAgenda::localMeeting(changed);
        ASSERT_EQ(result.has_value(), c.kept);
        if (result) {
            EXPECT_EQ(result->title, c.title);
        }
    }
    const auto unnamed = event("e", start, [](Event::Details& e) { e.eventIdentifier.reset(); });
    EXPECT_EQ(MeetingAgenda::localMeeting(unnamed)->id, "item-e|1767225600.25");
}

// The occurrences of a repeating event share one copy of its details; each becomes a meeting
// of its own time.
TEST(MeetingAgendaLocalEvents, theOccurrencesOfARepeatingEventAreMeetingsOfTheirOwnTimes) {
    const Date start = Date{} + std::chrono::seconds(1'767'225'600);
    const auto first = event("daily", start + 1h, [](Event::Details& e) { e.notes = "https://zoom.us/j/7"; });
    auto second = first;
    second.start = *first.start + 24h;
    second.end = *first.end + 24h;
    const auto meetings = MeetingAgenda::localMeetings({first, second}, start, start + 7 * 24h);
    EXPECT_EQ(ids(meetings), (std::vector<std::string>{"daily|1767229200.0", "daily|1767315600.0"}));
    for (const auto& meeting : meetings)
        EXPECT_EQ(meeting.joinURL, std::optional<std::string>("https://zoom.us/j/7"));
}

} // namespace
} // namespace tovrin
