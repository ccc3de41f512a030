// The calendars' first read as a person meets it when the program starts: until the calendar
// store has answered, the home says nothing of the calendars (neither that none is connected
// nor that they are empty), and then it shows what they hold. The store's first start is held
// by construction: the program runs on a session bus of the test's own, whose calendar store
// (Evolution Data Server, with a home of its own) starts only when the test lets it. The store
// of the shared test bus, which the other calendar tests fill, is not touched.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/SessionBusService.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/TestCalendarStore.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

const std::filesystem::path serviceFiles = "/usr/share/dbus-1/services";
constexpr const char* registryName = "org.gnome.evolution.dataserver.Sources5";

// The program a D-Bus service file starts, or empty.
std::string serviceProgram(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("Exec=")) return line.substr(5);
    return {};
}

std::string utcStamp(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &fields);
    return text;
}

// A session bus whose calendar store holds one calendar, "Work", with the events given, and
// whose source registry (the store's first service, which every read of it starts) waits to
// start until `open` is called, or fails to start when `refuse` is. The bus and the store have
// HOME and the XDG folders in a folder of their own. The bus offers the store's services alone:
// a call to any other name (the keyring, a tray) fails at once rather than starting the
// desktop's own.
class HeldCalendarStore {
public:
    explicit HeldCalendarStore(const std::vector<std::string>& vevents) {
        const auto home = m_folder / "home";
        const auto services = m_folder / "services";
        std::filesystem::create_directories(services);
        for (const char* name :
             {"org.gnome.evolution.dataserver.Calendar8", "org.gnome.evolution.dataserver.AddressBook10",
              "org.gnome.evolution.dataserver.UserPrompter0", "ca.desrt.dconf"}) {
            const auto file = serviceFiles / (std::string(name) + ".service");
            if (std::filesystem::exists(file)) std::filesystem::copy_file(file, services / file.filename());
        }
        const std::string registry = serviceProgram(serviceFiles / (std::string(registryName) + ".service"));
        if (registry.empty()) {
            problem = "the calendar store's registry has no service file in " + serviceFiles.string();
            return;
        }
        const auto held = m_folder / "held-registry";
        const std::string decided = (m_folder / "decided").string();
        // It waits a minute at most, so that it never outlives a test that ended early.
        std::ofstream(held) << "#!/bin/sh\n: > '" << (m_folder / "asked").string() << "'\nwaited=0\nwhile [ ! -e '"
                            << decided << "' ] && [ $waited -lt 1200 ]; do sleep 0.05; waited=$((waited + 1)); done\n"
                            << "grep -q open '" << decided << "' 2>/dev/null || exit 1\nexec " << registry << "\n";
        std::filesystem::permissions(held, std::filesystem::perms::owner_all);
        std::ofstream(services / (std::string(registryName) + ".service"))
            << "[D-BUS Service]\nName=" << registryName << "\nExec=" << held.string() << "\n";

        // The calendar as the store keeps it on disk: its source, and its events' file.
        const auto sources = home / ".config" / "evolution" / "sources";
        const auto data = home / ".local" / "share" / "evolution" / "calendar" / "work";
        std::filesystem::create_directories(sources);
        std::filesystem::create_directories(data);
        std::ofstream(sources / "work.source")
            << "[Data Source]\nDisplayName=Work\nEnabled=true\nParent=local-stub\n\n[Calendar]\nBackendName=local\n";
        std::ostringstream calendar;
        calendar << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tovrin tests//EN\r\n";
        for (const auto& vevent : vevents)
            calendar << vevent;
        calendar << "END:VCALENDAR\r\n";
        std::ofstream(data / "calendar.ics") << calendar.str();

        const auto config = m_folder / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << m_folder.path().string()
                              << "</listen><auth>EXTERNAL</auth><servicedir>" << services.string()
                              << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                                 "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                 "</busconfig>\n";
        // The services the bus starts take its surroundings.
        auto environment = ChildProcess::homeIn(m_folder.path());
        environment["DBUS_SESSION_BUS_ADDRESS"] = "";
        m_bus = std::make_unique<BackgroundProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"--config-file=" + config.string(), "--nofork", "--print-address=1"}, environment,
            m_folder.path());
        DictationDesktop::waitFor([&] { return m_bus->output().find('\n') != std::string::npos; }, 10s);
        const std::string printed = m_bus->output();
        address = printed.substr(0, printed.find('\n'));
        if (address.empty()) problem = "dbus-daemon did not start: " + m_bus->error();
    }

    ~HeldCalendarStore() {
        if (!m_bus) return;
        // A registry still held gives up, and the store's services end with their bus.
        if (!std::filesystem::exists(m_folder / "decided")) refuse();
        m_bus->signal(SIGTERM);
        m_bus->wait(10s);
    }

    HeldCalendarStore(const HeldCalendarStore&) = delete;
    HeldCalendarStore& operator=(const HeldCalendarStore&) = delete;

    // Whether the program asked for the store, which then waits for `open`.
    bool asked() const { return std::filesystem::exists(m_folder / "asked"); }
    // Lets the store start.
    void open() const { writeFileAtomically(m_folder / "decided", "open\n"); }
    // Makes the store's start fail, as on a computer where it is broken.
    void refuse() const { writeFileAtomically(m_folder / "decided", "refused\n"); }

    std::string address; // of the bus; empty with `problem` set when it did not start
    std::string problem;

private:
    TemporaryFolder m_folder;
    std::unique_ptr<BackgroundProcess> m_bus;
};

// The address of the accessibility bus, as the test session's bus gives it; empty without one.
std::string accessibilityBusAddress() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return {};
    }
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                    G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return {};
    }
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    std::string address = text ? text : "";
    g_variant_unref(reply);
    return address;
}

// Gives the way to the accessibility bus on the test's own bus, as the desktop's launcher does
// on a session bus, so that the program there is heard by the screen reader of the test.
class AccessibilityBusGuide {
public:
    AccessibilityBusGuide(const std::string& busAddress, std::string accessibilityAddress)
        : m_accessibilityAddress(std::move(accessibilityAddress))
        , m_service(
              "org.a11y.Bus", "/org/a11y/bus",
              R"(<node><interface name="org.a11y.Bus"><method name="GetAddress"><arg type="s" direction="out"/></method></interface></node>)",
              [this](const std::string&, GVariant*, GDBusMethodInvocation* call) {
                  g_dbus_method_invocation_return_value(call, g_variant_new("(s)", m_accessibilityAddress.c_str()));
              },
              busAddress) {}

    bool isServing() const { return m_service.isServing(); }

private:
    const std::string m_accessibilityAddress;
    SessionBusService m_service; // last: it answers with the address above
};

bool shows(const std::string& part) {
    AtspiAccessible* found = findNameHolding(part);
    if (found) g_object_unref(found);
    return found != nullptr;
}

// The home's agenda is drawn: its heading is there, whatever it lists.
bool agendaDrawn() {
    AtspiAccessible* heading = findOnDesktopWhere([](AtspiAccessible* each) {
        gchar* name = atspi_accessible_get_name(each, nullptr);
        const bool upcoming = name && std::string(name) == "Upcoming";
        g_free(name);
        return upcoming;
    });
    if (heading) g_object_unref(heading);
    return heading != nullptr;
}

TEST(CalendarFirstReadEndToEnd, theHomeSaysNothingOfTheCalendarsUntilTheirFirstReadAnswers) {
    if (!std::getenv("DISPLAY") || !std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "needs the X server and accessibility bus of scripts/test-env";
    if (auto reason = TestCalendarStore::unavailable()) GTEST_SKIP() << *reason;
    if (!std::filesystem::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    const std::string accessibility = accessibilityBusAddress();
    ASSERT_FALSE(accessibility.empty()) << "the test session's bus gives no accessibility bus";

    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string review = "BEGIN:VEVENT\r\nUID:review\r\nDTSTAMP:" + utcStamp(now) +
                               "\r\nDTSTART:" + utcStamp(now - 10min) + "\r\nDTEND:" + utcStamp(now + 35min) +
                               "\r\nSUMMARY:Design review\r\nEND:VEVENT\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> events;
        bool starts;          // whether the store's start succeeds
        const char* answered; // what the home says once the start and the read have answered
    };
    const Case cases[] = {
        {"a calendar with a meeting", {review}, true, "Design review"},
        {"an empty calendar", {}, true, "Nothing on your calendars for the next seven days."},
        // A store that never answers is a computer without calendars to read.
        {"a store that fails to start", {review}, false, "No calendar connected"},
    };
    // Every notice the agenda can give; none is true while the store has not answered.
    const char* notices[] = {"No calendar connected",     "Connect Calendar",       "No upcoming meetings",
                             "Nothing on your calendars", "Calendar access is off", "Calendars not read in full"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldCalendarStore store(c.events);
        ASSERT_TRUE(store.problem.empty()) << store.problem;
        AccessibilityBusGuide guide(store.address, accessibility);
        ASSERT_TRUE(guide.isServing()) << "the test's bus refused the accessibility bus's name";

        TemporaryFolder folder;
        auto environment = ChildProcess::homeIn(folder.path());
        environment["DBUS_SESSION_BUS_ADDRESS"] = store.address;
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
        environment["QT_QPA_PLATFORM"] = "xcb";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                     *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
        // As wide as the test screen, so that the home has room for the agenda beside it.
        std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
        writeFileAtomically(folder / "home" / ".config" / "tovrin" / "user-defaults.json",
                            R"({"TovrinRecordings": {"x": 0, "y": 0, "width": 1280, "height": 790}})");
        BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold")) << daemon.error();
        const auto open = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
        ASSERT_EQ(open.exitCode, 0) << open.error;

        // The home is drawn while the store has not started: its agenda lists nothing and says
        // nothing of the calendars.
        ASSERT_TRUE(DictationDesktop::waitFor(agendaDrawn, 20s)) << describeDesktop() << daemon.error();
        ASSERT_TRUE(DictationDesktop::waitFor([&] { return store.asked(); }, 10s))
            << "the program did not ask for the calendar store";
        for (const char* notice : notices)
            EXPECT_FALSE(shows(notice)) << "said while the first read is out: " << notice;
        EXPECT_FALSE(shows("Design review")) << "a meeting listed before the store answered";

        // The store starts and answers, and the home says what the calendar holds; or its start
        // fails, and the home says that no calendar is read.
        if (c.starts)
            store.open();
        else
            store.refuse();
        EXPECT_TRUE(DictationDesktop::waitFor([&] { return shows(c.answered); }, 20s))
            << describeDesktop() << daemon.error();
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }
}

} // namespace
} // namespace tovrin
