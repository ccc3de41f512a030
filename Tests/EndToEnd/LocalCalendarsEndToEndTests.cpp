// The calendars on this computer, read from the calendar store that runs on the test session
// bus (a store of its own, with HOME and the XDG folders in the test environment's folder),
// with calendars that the test writes: the agenda, the attendee names of a recording, the
// tray's next meeting and the doctor's line.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/FakeSettingsPortal.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/AgendaListing.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Meetings/LocalCalendarAttendees.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Platform/Linux/EdsLocalCalendars.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/SpeechFixtures.hpp"
#include "Support/TestCalendarStore.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// An iCalendar UTC date-time.
std::string stamp(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &fields);
    return text;
}

std::string dateOnly(TimePoint time) {
    return stamp(time).substr(0, 8);
}

std::string meeting(const std::string& uid, const std::string& title, TimePoint start, TimePoint end,
                    const std::string& more = {}) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:" + stamp(start) + "\nDTSTART:" + stamp(start) +
           "\nDTEND:" + stamp(end) + "\nSUMMARY:" + title + "\n" + more + "END:VEVENT\n";
}

std::vector<std::string> titles(const std::vector<AgendaMeeting>& meetings) {
    std::vector<std::string> list;
    for (const auto& meeting : meetings)
        list.push_back(meeting.title);
    return list;
}

// The calendar of these tests: a meeting running now with its people, a weekly meeting, an
// all-day event and a cancelled meeting.
class LocalCalendarsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = TestCalendarStore::unavailable()) GTEST_SKIP() << *reason;
        ASSERT_TRUE(store.ready()) << store.problem();
        const std::string people = "ORGANIZER;CN=Olga Organizer:mailto:olga@example.com\n"
                                   "ATTENDEE;CN=Ann Attendee;PARTSTAT=ACCEPTED:mailto:ann@example.com\n"
                                   "ATTENDEE;CN=\"  Ann Attendee\t\":mailto:ann@example.org\n"
                                   "ATTENDEE;CN=bob@example.com:mailto:bob@example.com\n"
                                   "ATTENDEE;CN=Dee Declined;PARTSTAT=DECLINED:mailto:dee@example.com\n"
                                   "LOCATION:https://meet.google.com/abc-defg-hij\n";
        ASSERT_TRUE(store.add(meeting("review", "Design review", now - 10min, now + 35min, people)))
            << store.problem();
        // Started six days ago: the occurrence tomorrow is within the week, the next one is not.
        ASSERT_TRUE(store.add(meeting("weekly", "Weekly sync", now - 6 * 24h + 2h, now - 6 * 24h + 2h + 30min,
                                      "RRULE:FREQ=WEEKLY\n")))
            << store.problem();
        ASSERT_TRUE(store.add("BEGIN:VEVENT\nUID:offsite\nDTSTAMP:" + stamp(now) + "\nDTSTART;VALUE=DATE:" +
                              dateOnly(now + 48h) + "\nDTEND;VALUE=DATE:" + dateOnly(now + 72h) +
                              "\nSUMMARY:Offsite\nEND:VEVENT\n"))
            << store.problem();
        ASSERT_TRUE(store.add(meeting("called-off", "Called off", now + 3h, now + 4h, "STATUS:CANCELLED\n")))
            << store.problem();
    }

    // The tray application's surroundings in `folder`: its home, with a small model in place
    // and the model hub out of reach.
    static ChildProcess::Environment daemonEnvironment(const TemporaryFolder& folder) {
        auto environment = ChildProcess::homeIn(folder.path());
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
        environment["QT_QPA_PLATFORM"] = "xcb";
        InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                     *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
        return environment;
    }

    const TimePoint now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    TestCalendarStore store{"Work " + std::to_string(::getpid())};
};

TEST_F(LocalCalendarsEndToEnd, theAgendaListsTheWeeksMeetingsAndARecordingGetsItsAttendees) {
    ManualMainQueue queue;
    queue.setNow(now);
    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    EdsLocalCalendars calendars(queue);
    CalendarConnections connections({.mainQueue = queue,
                                     .clock = queue,
                                     .defaults = defaults,
                                     .credentials = stored.access(),
                                     .configuration = {},
                                     .localCalendars = &calendars});
    MeetingAgenda agenda;
    agenda.use({queue, queue, connections, calendars});
    const std::vector<std::string> expected{"Design review", "Weekly sync"};
    queue.runUntil([&] { return titles(agenda.meetings()) == expected; }); // the store's answer refreshes it
    ASSERT_EQ(titles(agenda.meetings()), expected);
    EXPECT_TRUE(agenda.connected);
    EXPECT_EQ(agenda.meetings()[1].start, now + 24h + 2h);
    EXPECT_EQ(agenda.meetings()[0].joinURL, "https://meet.google.com/abc-defg-hij");

    // A recording of five minutes during the review: its people by name, trimmed, without
    // repeats or addresses, the organizer last.
    EXPECT_EQ(LocalCalendarAttendees::names(calendars, defaults, now - 5min, 300),
              (std::vector<std::string>{"Ann Attendee", "Dee Declined", "Olga Organizer"}));
    defaults.set(CalendarConnections::useLocalCalendarsKey, false);
    EXPECT_TRUE(LocalCalendarAttendees::names(calendars, defaults, now - 5min, 300).empty());
    defaults.remove(CalendarConnections::useLocalCalendarsKey);

    // A meeting added while the agenda runs shows without anyone asking for a refresh.
    ASSERT_TRUE(store.add(meeting("added", "Added later", now + 5h, now + 6h))) << store.problem();
    queue.runUntil([&] { return agenda.meetings().size() == 3; });
    EXPECT_EQ(titles(agenda.meetings()), (std::vector<std::string>{"Design review", "Added later", "Weekly sync"}));
}

// The peak of a process's resident memory (this one's by default), in KiB.
long peakResidentKiB(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// A meeting every minute for ever since three days before `now`, with a description of a megabyte.
std::string everyMinute(TimePoint now) {
    std::string folded = "DESCRIPTION:";
    for (std::size_t written = 0; written < 1024 * 1024; written += 70)
        folded += std::string(written == 0 ? "" : "\n ") + "Dial-in numbers, the agenda and notes of every week sin";
    return meeting("minutely", "Every minute", now - 3 * 24h, now - 3 * 24h + 30s, "RRULE:FREQ=MINUTELY\n" + folded + "\n");
}

// Beats on the main queue from a thread of its own every 10 ms and keeps the longest wait of
// a beat for the main thread: a main thread that waits for the calendar store shows as a long
// wait, however loaded the machine is otherwise.
class MainThreadBeat {
public:
    explicit MainThreadBeat(MainQueue& queue)
        : m_queue(queue)
        , m_thread([this] {
              while (!m_stop) {
                  m_queue.post([this, posted = std::chrono::steady_clock::now()] {
                      const auto waited = std::chrono::steady_clock::now() - posted;
                      m_longest = std::max(m_longest, waited);
                      ++m_beats;
                  });
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    ~MainThreadBeat() { stop(); }

    // Stops the beats; the ones posted still run at the next turn of the queue.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::chrono::steady_clock::duration longest() const { return m_longest; }
    int beats() const { return m_beats; }

private:
    MainQueue& m_queue;
    std::atomic<bool> m_stop = false;
    std::chrono::steady_clock::duration m_longest{}; // main thread
    int m_beats = 0;                                 // main thread
    std::thread m_thread;                            // last: it uses the members above
};

// Any calendar the desktop syncs can bring an event that repeats every minute for ever with a
// description of a megabyte. The agenda's refreshes never hold up the main thread, the meeting
// shows with its next occurrences, and memory stays small.
TEST_F(LocalCalendarsEndToEnd, aNeverEndingMinutelyEventNeitherHoldsUpTheMainThreadNorSwellsMemory) {
    ASSERT_TRUE(store.add(everyMinute(now))) << store.problem();

    ManualMainQueue queue;
    queue.setNow(now);
    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    const long peakBefore = peakResidentKiB();
    MainThreadBeat beat(queue);
    EdsLocalCalendars calendars(queue);
    CalendarConnections connections({.mainQueue = queue,
                                     .clock = queue,
                                     .defaults = defaults,
                                     .credentials = stored.access(),
                                     .configuration = {},
                                     .localCalendars = &calendars});
    MeetingAgenda agenda;
    int published = 0;
    agenda.onChange = [&](const std::vector<AgendaMeeting>&) { ++published; };
    agenda.use({queue, queue, connections, calendars});
    const auto occurrences = [&] {
        return std::count_if(agenda.meetings().begin(), agenda.meetings().end(),
                             [](const AgendaMeeting& meeting) { return meeting.title == "Every minute"; });
    };
    queue.runUntil([&] { return occurrences() > 0; }); // the store's answer refreshes it

    // Refreshes as the tray's timer and the window make them, each answered while the beats go on.
    for (int round = 0; round < 3; ++round) {
        const auto asked = std::chrono::steady_clock::now();
        const int publishedBefore = published;
        agenda.refresh(now);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms) << "the refresh itself waited";
        const int beatsBefore = beat.beats();
        queue.runUntil([&] { return beat.beats() > beatsBefore + 20 && published > publishedBefore; });
    }
    beat.stop();
    queue.runPending();
    EXPECT_LT(beat.longest(), 200ms) << "the main thread waited for the calendar store";
    EXPECT_GT(occurrences(), 0) << "the meeting shows";
    EXPECT_LE(occurrences(), 200) << "a bounded number of its occurrences";
    const auto next = std::find_if(agenda.meetings().begin(), agenda.meetings().end(),
                                   [](const AgendaMeeting& meeting) { return meeting.title == "Every minute"; });
    ASSERT_NE(next, agenda.meetings().end());
    EXPECT_EQ(next->start, now) << "the first is the one starting now";
    const long grewKiB = peakResidentKiB() - peakBefore;
    EXPECT_LT(grewKiB, 256 * 1024) << "memory grew by " << grewKiB / 1024 << " MiB";
}

// An event repeating every minute since two years back, or every second since a month back,
// takes the store seconds to match against the week, and as long again to expand. Beside it
// the week's meetings still show: only what did not answer in its time is left out, and the
// agenda says the calendars were not read in full when it is.
TEST_F(LocalCalendarsEndToEnd, anEventRepeatingForYearsLeavesOutOnlyItself) {
    ASSERT_TRUE(store.add(meeting("every-minute", "Every minute", now - 700 * 24h, now - 700 * 24h + 30s,
                                  "RRULE:FREQ=MINUTELY\n")))
        << store.problem();
    ASSERT_TRUE(store.add(meeting("every-second", "Every second", now - 30 * 24h, now - 30 * 24h + 1s,
                                  "RRULE:FREQ=SECONDLY\n")))
        << store.problem();

    ManualMainQueue queue;
    queue.setNow(now);
    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    EdsLocalCalendars calendars(queue);
    CalendarConnections connections({.mainQueue = queue,
                                     .clock = queue,
                                     .defaults = defaults,
                                     .credentials = stored.access(),
                                     .configuration = {},
                                     .localCalendars = &calendars});
    MeetingAgenda agenda;
    agenda.use({queue, queue, connections, calendars});
    const auto shown = [&](const std::string& title) {
        return std::count_if(agenda.meetings().begin(), agenda.meetings().end(),
                             [&](const AgendaMeeting& meeting) { return meeting.title == title; });
    };
    const auto started = std::chrono::steady_clock::now();
    queue.runUntil([&] { return shown("Design review") == 1 && shown("Weekly sync") == 1; });
    std::cout << "the agenda's first read with both events: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
              << " ms\n";
    EXPECT_EQ(shown("Design review"), 1);
    EXPECT_EQ(shown("Weekly sync"), 1);
    if (shown("Every minute") == 0 || shown("Every second") == 0) {
        EXPECT_TRUE(agenda.localIncomplete) << "an event left out is said";
    }
    const auto content = AgendaListing::content(agenda, now);
    EXPECT_EQ(content.notice, AgendaListing::Notice::none);

    const auto asked = std::chrono::steady_clock::now();
    const auto events = calendars.events(now, now + 7 * 24h);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::cout << "a later read, with the events that did not finish left out at once: " << took.count() << " ms, "
              << events.size() << " occurrences\n";
    const auto titled = [&](const std::string& title) {
        return std::any_of(events.begin(), events.end(),
                           [&](const LocalCalendars::Event& event) { return event.about().title == title; });
    };
    EXPECT_TRUE(titled("Design review"));
    EXPECT_TRUE(titled("Weekly sync"));
}

// The developer command that labels a recording's speakers again names a call's people from
// the calendar meeting it was made in, as the daemon does.
TEST_F(LocalCalendarsEndToEnd, theSpeakersCommandTakesACallsPeopleFromTheCalendar) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make the recording";
    TemporaryFolder folder;
    auto environment = ChildProcess::homeIn(folder.path());
    environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
    InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                 *ModelRegistry::find("whisper-large-v3-turbo"), folder / "home" / ".local" / "share");
    const RecordingLibrary library{folder / "recordings"};
    RecordingInfo record = library.create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio);
    record.createdAt = now - 5min; // during the design review
    record.duration = 3;
    record.meeting = "Zoom";
    record.videoFile = "call.m4a";
    record.hasMicrophone = true;
    library.save(record);
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-ac", "1", "-c:a", "aac",
                            (library.folder(record.id) / "call.m4a").string()});

    const auto result =
        ChildProcess::run(TOVRIN_EXECUTABLE, {"speakers", library.folder(record.id).string()}, environment, 120s);
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.error.find("speakers command: 3 attendees from the calendar"), std::string::npos) << result.error;
}

// The tray's row of the meeting: its title, then its times and calendar.
bool offersReview(const std::vector<std::string>& labels) {
    return std::any_of(labels.begin(), labels.end(),
                       [](const std::string& label) { return label.starts_with("Record Design review — "); });
}

TEST_F(LocalCalendarsEndToEnd, theTrayOffersToRecordTheMeetingRunningNow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    TemporaryFolder folder;
    const auto environment = daemonEnvironment(folder);
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();

    // The store answers a moment after the start; its answer refreshes the agenda.
    const auto end = std::chrono::steady_clock::now() + 20s;
    std::vector<std::string> labels;
    for (;;) {
        FakeStatusNotifierWatcher::aboutToShow(tray);
        labels = FakeStatusNotifierWatcher::menuLabels(tray);
        if (offersReview(labels)) break;
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(offersReview(labels)) << ::testing::PrintToString(labels);

    // A host that draws a text beside the icon shows the meeting there.
    std::string beside = FakeStatusNotifierWatcher::label(tray);
    while (beside != "Design review · now" && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        beside = FakeStatusNotifierWatcher::label(tray);
    }
    EXPECT_EQ(beside, "Design review · now");
    EXPECT_EQ(FakeStatusNotifierWatcher::toolTip(tray), "Tovrin, Design review · now");
}

// The same event reaching the running program: its tray answers every read at once while the
// agenda reads the event again, and the program stays small.
TEST_F(LocalCalendarsEndToEnd, theTrayAnswersAtOnceWhileANeverEndingMinutelyEventIsRead) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    TemporaryFolder folder;
    const auto environment = daemonEnvironment(folder);
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();
    const auto end = std::chrono::steady_clock::now() + 20s;
    const auto offered = [&] {
        FakeStatusNotifierWatcher::aboutToShow(tray);
        return offersReview(FakeStatusNotifierWatcher::menuLabels(tray));
    };
    while (!offered() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(offered()) << "the calendar store did not answer the program";

    // The new event is a change of the calendar, which the agenda reads at once.
    ASSERT_TRUE(store.add(everyMinute(now))) << store.problem();
    std::chrono::steady_clock::duration longest{};
    const auto until = std::chrono::steady_clock::now() + 8s;
    while (std::chrono::steady_clock::now() < until) {
        const auto asked = std::chrono::steady_clock::now();
        FakeStatusNotifierWatcher::aboutToShow(tray);
        EXPECT_FALSE(FakeStatusNotifierWatcher::menuLabels(tray).empty());
        longest = std::max(longest, std::chrono::steady_clock::now() - asked);
        std::this_thread::sleep_for(50ms);
    }
    // Far from the seconds a wait for the store took; loose enough for a loaded machine.
    EXPECT_LT(longest, 2s) << "a read of the tray's menu waited "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
    const long peakMiB = peakResidentKiB(std::to_string(daemon.pid())) / 1024;
    EXPECT_LT(peakMiB, 1024) << "the program grew to " << peakMiB << " MiB";
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// The recordings window's agenda beside the home, filled from the store, under the desktop's
// light and dark appearance; each picture is kept beside the build for a look.
TEST_F(LocalCalendarsEndToEnd, theRecordingsWindowsAgendaShowsTheComputersMeetingsLightAndDark) {
    if (!std::getenv("DISPLAY") || !std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "needs the X server and accessibility bus of scripts/test-env";
    for (const bool dark : {false, true}) {
        const char* appearance = dark ? "dark" : "light";
        SCOPED_TRACE(appearance);
        std::unique_ptr<FakeSettingsPortal> portal;
        if (dark) {
            portal = std::make_unique<FakeSettingsPortal>(1);
            if (!portal->isServing()) GTEST_SKIP() << "a settings portal of the desktop's own holds the bus name";
        }
        TemporaryFolder folder;
        auto environment = daemonEnvironment(folder);
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        environment["TOVRIN_DESIGN_HOOKS"] = "1"; // lets the snapshot link write the window's picture
        // As wide as the test screen, so that the home has room for the agenda beside it.
        std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
        writeFileAtomically(folder / "home" / ".config" / "tovrin" / "user-defaults.json",
                            R"({"TovrinRecordings": {"x": 0, "y": 0, "width": 1280, "height": 790}})");
        BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
        const auto open = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
        ASSERT_EQ(open.exitCode, 0) << open.error;

        // The store answers a moment after the start; the agenda then lists the week's meetings.
        const auto end = std::chrono::steady_clock::now() + 20s;
        bool listed = false;
        while (!listed && std::chrono::steady_clock::now() < end) {
            AtspiAccessible* review = findNameHolding("Design review");
            AtspiAccessible* weekly = findNameHolding("Weekly sync");
            listed = review && weekly;
            if (review) g_object_unref(review);
            if (weekly) g_object_unref(weekly);
            if (!listed) std::this_thread::sleep_for(200ms);
        }
        EXPECT_TRUE(listed) << describeDesktop() << daemon.error();
        AtspiAccessible* cancelled = findNameHolding("Called off");
        EXPECT_EQ(cancelled, nullptr) << "a cancelled meeting is not listed";
        if (cancelled) g_object_unref(cancelled);

        const auto snapshot = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
        ASSERT_EQ(snapshot.exitCode, 0) << snapshot.error;
        ASSERT_TRUE(daemon.waitForError("recordings: wrote ")) << daemon.error();
        const auto picture = folder / "home" / ".cache" / "tovrin" / "recordings-window.png";
        std::filesystem::copy_file(picture,
                                   std::filesystem::path(TOVRIN_BINARY_DIR) /
                                       (std::string("agenda-local-calendars-") + appearance + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(picture.string()), "PNG"));
        // The page under the agenda's foot follows the desktop's appearance.
        const double lightness = image.pixelColor(image.width() - 8, image.height() - 8).lightnessF();
        if (dark) EXPECT_LT(lightness, 0.3);
        else EXPECT_GT(lightness, 0.7);
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }
}

TEST(LocalCalendarsDoctor, countsTheCalendarsOrSaysWhatIsMissing) {
    if (auto reason = TestCalendarStore::unavailable()) GTEST_SKIP() << *reason;
    TestCalendarStore store("Doctor " + std::to_string(::getpid()));
    ASSERT_TRUE(store.ready()) << store.problem();
    TemporaryFolder folder;
    const auto environment = ChildProcess::homeIn(folder.path());
    const auto present = ChildProcess::run(TOVRIN_EXECUTABLE, {"doctor"}, environment);
    EXPECT_NE(present.output.find("✓ calendars: "), std::string::npos) << present.output;
    EXPECT_NE(present.output.find(" on this computer read"), std::string::npos) << present.output;

    // Without a session bus the store cannot start, installed as it is.
    auto busless = environment;
    busless["DBUS_SESSION_BUS_ADDRESS"] = "";
    busless["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
    std::filesystem::create_directories(folder / "runtime");
    const auto noBus = ChildProcess::run(TOVRIN_EXECUTABLE, {"doctor"}, busless);
    EXPECT_NE(noBus.output.find("! calendars: no session bus to start the calendar store on\n"), std::string::npos)
        << noBus.output;
    EXPECT_EQ(noBus.output.find("install the package evolution-data-server"), std::string::npos) << noBus.output;

    // A bus that cannot start the store stands for a computer without it.
    PrivateBus bus;
    if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
    auto without = environment;
    without["DBUS_SESSION_BUS_ADDRESS"] = bus.address;
    const auto absent = ChildProcess::run(TOVRIN_EXECUTABLE, {"doctor"}, without);
    EXPECT_NE(absent.output.find("! calendars: evolution-data-server is missing or does not start\n    → install the "
                                 "package evolution-data-server"),
              std::string::npos)
        << absent.output;
}

} // namespace
} // namespace tovrin
