// The recordings window and the settings window walked with the keyboard alone, as a screen
// reader reports them: every place of the sidebar, the search, the settings and account
// buttons and the recordings list are reached by Tab, each with its name and its role; the
// list's arrows and Return open a recording; Ctrl+Page Down goes through every settings page.
// Each window the program opens is announced as a window named by its title, and the model's
// Try Again comes in each window's Tab order where it shows.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/PrivateDisplay.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TestDictations.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class KeyboardWalkEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    void add(const std::string& id, const std::string& title, std::chrono::hours ago) {
        RecordingInfo info;
        info.id = id;
        info.kind = RecordingInfo::Kind::screen;
        info.title = title;
        info.createdAt = std::chrono::system_clock::now() - ago;
        info.duration = 65;
        info.hasMicrophone = true;
        std::filesystem::create_directories(library().root / id);
        library().save(info);
    }

    std::unique_ptr<BackgroundProcess> start() {
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        EXPECT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        return daemon;
    }

    // Presses Tab until the focus comes round again (or 40 times) and lists what it reached.
    static std::vector<Heard> walk() {
        std::vector<Heard> stops;
        for (int press = 0; press < 40; ++press) {
            typeKeys("Tab");
            const auto stop = focusedOnDesktop();
            if (!stop) continue;
            if (!stops.empty() && stop->role == stops.front().role && stop->name == stops.front().name) break;
            stops.push_back(*stop);
        }
        return stops;
    }

    static std::string listed(const std::vector<Heard>& stops) {
        std::string all;
        for (const auto& stop : stops) all += "  " + stop.role + " '" + stop.name + "'\n";
        return all;
    }

    static bool reached(const std::vector<Heard>& stops, const std::string& role, const std::string& name) {
        return std::any_of(stops.begin(), stops.end(),
                           [&](const Heard& stop) { return stop.role == role && stop.name.rfind(name, 0) == 0; });
    }
};

TEST_F(KeyboardWalkEndToEnd, tabReachesEveryPlaceAndTheListAndTheArrowsOpenARecording) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    add("2025-01-03 10.00.00", "Weekly sync", 1h);
    add("2025-01-02 15.00.00", "Budget call", 26h);
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Weekly sync") != nullptr; }, 15s))
        << describeDesktop();

    const auto stops = walk();
    for (const auto& [role, name] : std::vector<std::pair<std::string, std::string>>{
             {"push button", "Search"},
             {"list item", "Home"},
             {"push button", "Settings"},
             {"list item", "Weekly sync"},
             {"text", "Ask anything"}})
        EXPECT_TRUE(reached(stops, role, name)) << role << " '" << name << "' by Tab; reached:\n" << listed(stops);
    for (const auto& stop : stops) EXPECT_FALSE(stop.name.empty()) << "a stop without a name: " << stop.role;

    // On the list, Down moves its current row and Return opens that recording.
    for (int press = 0; press < 40; ++press) {
        const auto stop = focusedOnDesktop();
        if (stop && stop->role == "list item" && stop->name == "Weekly sync") break;
        typeKeys("Tab");
    }
    typeKeys("Down");
    const auto moved = focusedOnDesktop();
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->name, "Budget call") << "Down moves the list's current row";
    typeKeys("Return");
    EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home") != nullptr; }, 10s))
        << "Return opens the current recording\n" << daemon->error();

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// My dictations by the keyboard alone: its rows are one Tab stop, heard as list items by their
// time, day and text (a password field's by its kind, never its words), Down moves the current row
// and Tab goes on to that row's Copy, named with its row.
TEST_F(KeyboardWalkEndToEnd, myDictationsRowsAreOneStopAndTheirButtonsAreNamedWithTheirRow) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    const auto mail = dictationPastedIntoMail();
    ASSERT_NO_FATAL_FAILURE(saveTestDictations(folder, {mail, dictationFromAPasswordField(mail.date - 5min)}));
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "My dictations") != nullptr; }, 15s))
        << describeDesktop();
    const auto until = [](const std::string& keys, const std::function<bool(const Heard&)>& wanted) {
        for (int press = 0; press < 40; ++press) {
            if (const auto stop = focusedOnDesktop(); stop && wanted(*stop)) return true;
            typeKeys(keys);
        }
        return false;
    };
    ASSERT_TRUE(until("Tab", [](const Heard& stop) { return stop.role == "list item" && stop.name == "Home"; }));
    ASSERT_TRUE(until("Down", [](const Heard& stop) { return stop.name == "My dictations"; }));
    typeKeys("Return");

    std::vector<Heard> stops;
    ASSERT_TRUE(until("Tab",
                      [&](const Heard& stop) {
                          stops.push_back(stop);
                          return stop.role == "list item" &&
                                 stop.name.find("Remind Ana about the venue") != std::string::npos;
                      }))
        << "the rows are reached by Tab; reached:\n"
        << listed(stops);
    const std::string heard = focusedOnDesktop()->name;
    const std::string kind = "Dictation of ";
    ASSERT_EQ(heard.rfind(kind, 0), 0u) << "the row says it is a dictation: " << heard;
    const std::string moment = heard.substr(kind.size(), heard.find(", Remind") - kind.size());
    typeKeys("Down");
    const auto moved = focusedOnDesktop();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->role, "list item");
    EXPECT_EQ(moved->name.find("hunter2"), std::string::npos) << moved->name;
    EXPECT_NE(moved->name.find(", Password field"), std::string::npos) << "Down moves the current row: " << moved->name;
    typeKeys("Up");
    typeKeys("Tab");
    const auto copy = focusedOnDesktop();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->role, "push button");
    EXPECT_EQ(copy->name, "Copy dictation of " + moment);

    // One stop for the list: Tab from the row's last button leaves the rows behind.
    typeKeys("Tab");
    const auto after = focusedOnDesktop();
    EXPECT_TRUE(!after || after->role != "list item" || after->name.find("Password field") == std::string::npos);

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// Down and Return open the second recording of the list; Back by its key (Ctrl+[) or by Tab
// to its button and Space shows the home again with the keyboard on that row of the list.
TEST_F(KeyboardWalkEndToEnd, backFromARecordingOpenedByKeyboardIsOnItsRowAgain) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    add("2025-01-03 10.00.00", "Weekly sync", 1h);
    add("2025-01-02 15.00.00", "Budget call", 26h);
    add("2025-01-01 09.00.00", "Hiring plan", 50h);
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Weekly sync") != nullptr; }, 15s))
        << describeDesktop();
    const auto onTheRow = [](const std::string& name) {
        return [name] {
            const auto stop = focusedOnDesktop();
            return stop && stop->role == "list item" && stop->name == name;
        };
    };
    for (int press = 0; press < 40 && !onTheRow("Weekly sync")(); ++press)
        typeKeys("Tab");
    ASSERT_TRUE(onTheRow("Weekly sync")());

    const struct {
        const char* name;
        std::vector<std::string> back;
    } roads[] = {{"Ctrl+[", {"ctrl+bracketleft"}}, {"Alt+Left", {"alt+Left"}}, {"Tab to Back to Home, then Space", {}}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        typeKeys("Down");
        ASSERT_TRUE(onTheRow("Budget call")());
        typeKeys("Return");
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home") != nullptr; }, 10s))
            << daemon->error();
        if (road.back.empty()) {
            for (int press = 0; press < 40; ++press) {
                const auto stop = focusedOnDesktop();
                if (stop && stop->name == "Back to Home") break;
                typeKeys("Tab");
            }
            typeKeys("space");
        } else {
            for (const auto& keys : road.back)
                typeKeys(keys);
        }
        EXPECT_TRUE(waitFor(onTheRow("Budget call"), 10s))
            << "the keyboard is on the row that opened the recording, not on "
            << (focusedOnDesktop() ? focusedOnDesktop()->role + " '" + focusedOnDesktop()->name + "'"
                                   : std::string("nothing"));
        typeKeys("Up"); // for the next road, from the first row again
    }

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// Ctrl+F and the sidebar's Search work on a recording's page as on the home: the page gives way
// to the home's search, which takes the keyboard.
TEST_F(KeyboardWalkEndToEnd, aSearchFromARecordingsPageOpensTheHomesSearch) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    add("2025-01-03 10.00.00", "Weekly sync", 1h);
    add("2025-01-02 15.00.00", "Budget call", 26h);
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Weekly sync") != nullptr; }, 15s))
        << describeDesktop();
    const auto inTheSearch = [] {
        const auto stop = focusedOnDesktop();
        return stop && stop->name == "Search" && stop->role != "push button";
    };
    const struct {
        const char* name;
        bool pressesTheButton;
    } roads[] = {{"Ctrl+F", false}, {"the sidebar's Search", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        AtspiAccessible* row = findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Budget call");
        ASSERT_TRUE(row && pressAccessible(row)) << describeDesktop();
        g_object_unref(row);
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home") != nullptr; }, 10s))
            << daemon->error();
        if (road.pressesTheButton) ASSERT_TRUE(pressButton("Search")) << describeDesktop();
        else
            typeKeys("ctrl+f");
        EXPECT_TRUE(waitFor(inTheSearch, 10s))
            << "the keyboard is in the search field, not on "
            << (focusedOnDesktop() ? focusedOnDesktop()->role + " '" + focusedOnDesktop()->name + "'"
                                   : std::string("nothing"));
        EXPECT_EQ(findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home"), nullptr) << "the recording's page gave way";
        typeKeys("Escape");
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Budget call") != nullptr; }, 10s));
    }

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(KeyboardWalkEndToEnd, ctrlPageDownGoesThroughEverySettingsPage) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s));
    typeKeys("ctrl+comma");
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PAGE_TAB, "General") != nullptr; }, 15s))
        << describeDesktop();
    const auto stops = walk();
    EXPECT_TRUE(reached(stops, "page tab", "General")) << listed(stops);
    std::set<std::string> pages;
    for (int step = 0; step < 6; ++step) {
        typeKeys("ctrl+Next");
        AtspiAccessible* selected = findOnDesktopWhere([](AtspiAccessible* node) {
            if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_PAGE_TAB) return false;
            AtspiStateSet* states = atspi_accessible_get_state_set(node);
            const bool has = states && atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
            if (states) g_object_unref(states);
            return has;
        });
        ASSERT_TRUE(selected) << describeDesktop();
        pages.insert(takeText(atspi_accessible_get_name(selected, nullptr)));
        g_object_unref(selected);
    }
    EXPECT_EQ(pages, (std::set<std::string>{"General", "Account", "Dictation", "Recording", "Calendars", "Integrations"}));
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// The windows of the application as the accessibility bus lists them, shown or not.
std::vector<Heard> applicationWindows() {
    AtspiAccessible* application = findOnDesktopWhere([](AtspiAccessible* node) {
        return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_APPLICATION &&
               takeText(atspi_accessible_get_name(node, nullptr)) == "Tovrin";
    });
    std::vector<Heard> windows;
    if (!application) return windows;
    const int count = atspi_accessible_get_child_count(application, nullptr);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* window = atspi_accessible_get_child_at_index(application, index, nullptr);
        if (!window) continue;
        windows.push_back({takeText(atspi_accessible_get_role_name(window, nullptr)),
                           takeText(atspi_accessible_get_name(window, nullptr))});
        g_object_unref(window);
    }
    g_object_unref(application);
    return windows;
}

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// Gives the keyboard to the mapped window titled `title`, as a click on it would.
void focusWindow(const std::string& title) {
    ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync"},
                      {}, 5s);
    std::this_thread::sleep_for(500ms);
}

// A screen reader announces a window as it opens by its frame: the first-run window, the
// recordings window and the settings window are each a window named by its title, and no
// window of the program (the recording pill's, hidden until a recording, among them) is a
// bare filler the reader would pass over.
TEST_F(KeyboardWalkEndToEnd, everyWindowIsAnnouncedAsAWindowNamedByItsTitle) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the windows through: run through scripts/test-env";
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s))
        << describeDesktop();
    typeKeys("ctrl+comma");
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PAGE_TAB, "General") != nullptr; }, 15s))
        << describeDesktop();

    const auto windows = applicationWindows();
    for (const std::string title : {"Welcome to Tovrin", "Recordings", "Settings"})
        EXPECT_TRUE(reached(windows, "frame", title)) << "a frame named '" << title << "'; the windows:\n" << listed(windows);
    for (const auto& window : windows) {
        EXPECT_TRUE(window.role == "frame" || window.role == "dialog" || window.role == "alert")
            << window.role << " '" << window.name << "' is not announced as a window";
        EXPECT_FALSE(window.name.empty()) << "a " << window.role << " without a name";
    }
    // Nor does Tab stop anywhere a screen reader can only call a nameless filler (a scroll
    // area that scrolls by keyboard is a panel called by what it holds).
    for (const std::string title : {"Welcome to Tovrin", "Recordings", "Settings"}) {
        SCOPED_TRACE(title);
        focusWindow(title);
        const auto stops = walk();
        for (const auto& stop : stops)
            EXPECT_TRUE(!stop.name.empty() && stop.role != "filler" && stop.role != "unknown")
                << "a Tab stop heard as " << stop.role << " '" << stop.name << "'; the stops:\n" << listed(stops);
    }

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// The model band's Try Again (heard as "Load Base (English) Again") is made again each time the model's state changes (here: tried
// again and failed again, the hub being out of reach), after the rest of its window. Tab still
// meets it where it shows: in the first-run window under the heading, above the setup rows; in
// the Dictation settings in the Model row, after the rows above it and before the Dictionary;
// in the recordings window in the band across the top, before the sidebar.
TEST_F(KeyboardWalkEndToEnd, tryAgainComesInTheTabOrderWhereItShows) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the windows through: run through scripts/test-env";
    std::filesystem::remove_all(folder / "home" / ".local" / "share" / "tovrin" / "models");
    auto daemon = start();
    ASSERT_TRUE(daemon->waitForError("warmup failed: ")) << daemon->error();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s))
        << describeDesktop();
    typeKeys("ctrl+comma");
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PAGE_TAB, "Dictation") != nullptr; }, 15s))
        << describeDesktop();
    typeKeys("ctrl+Next");
    typeKeys("ctrl+Next");
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_COMBO_BOX, "Model") != nullptr; }, 10s))
        << "the Dictation page shows\n" << describeDesktop();
    ASSERT_TRUE(pressButton("Load Base (English) Again")) << describeDesktop();
    ASSERT_TRUE(waitFor([&] { return occurrences(daemon->error(), "warmup failed: ") >= 2; }, 20s)) << daemon->error();
    std::this_thread::sleep_for(500ms); // the failed state's lines are drawn

    const struct {
        const char* window;
        std::vector<std::string> order; // from Try Again on, round the window's Tab cycle
    } cases[] = {
        {"Welcome to Tovrin", {"Load Base (English) Again", "Dictation key", "Change", "Open at login", "Get Started"}},
        {"Settings", {"Load Base (English) Again", "Model", "Open Dictionary", "Dictation", "Dictation key"}},
        {"Recordings", {"Load Base (English) Again", "Search", "Home", "Settings", "Ask anything"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        focusWindow(c.window);
        auto stops = walk();
        const auto tryAgain = std::find_if(stops.begin(), stops.end(),
                                           [](const Heard& stop) { return stop.name == "Load Base (English) Again"; });
        if (tryAgain == stops.end()) {
            ADD_FAILURE() << "Tab reaches Try Again; reached:\n" << listed(stops);
            continue;
        }
        std::rotate(stops.begin(), tryAgain, stops.end());
        auto next = stops.begin();
        for (const auto& name : c.order) {
            next = std::find_if(next, stops.end(), [&](const Heard& stop) { return stop.name.starts_with(name); });
            if (next == stops.end()) {
                ADD_FAILURE() << "'" << name << "' in its place after Try Again; the Tab order:\n" << listed(stops);
                break;
            }
            ++next;
        }
    }

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// The recordings window's frame as the window manager drew it, in the root window's pixels.
struct Frame {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

std::optional<Frame> recordingsFrame(xcb_connection_t* connection) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (const xcb_window_t client : property32(connection, root, "_NET_CLIENT_LIST")) {
        auto* name = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, client, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        const std::string title = name ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                                     xcb_get_property_value_length(name))
                                       : std::string();
        std::free(name);
        if (title != "Recordings") continue;
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr);
        auto* place = xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, client, root, 0, 0),
                                                      nullptr);
        const auto extents = property32(connection, client, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
        std::optional<Frame> frame;
        if (geometry && place && extents.size() == 4)
            frame = Frame{place->dst_y - int(extents[2]), place->dst_y + geometry->height + int(extents[3]),
                          place->dst_x - int(extents[0]), place->dst_x + geometry->width + int(extents[1])};
        std::free(geometry);
        std::free(place);
        return frame;
    }
    return std::nullopt;
}

class SmallScreenEndToEnd : public TrayDaemonTest {};

// On each laptop screen, under a window manager and beside a desktop panel, the whole frame of
// the recordings window lies in the work area: the title bar, with the buttons that move, shrink
// and close the window, is never above the screen or under the panel.
TEST_F(SmallScreenEndToEnd, theRecordingsWindowsFrameFitsTheWorkAreaUnderOpenbox) {
    using Edge = ScreenPanel::Edge;
    struct Case {
        const char* name;
        int width;
        int height;
        std::optional<Edge> panel;
        int thickness = 0;
    };
    const Case cases[] = {
        {"1280x720", 1280, 720, std::nullopt},
        {"1280x800", 1280, 800, std::nullopt},
        {"1366x768", 1366, 768, std::nullopt},
        {"1366x768 with a panel along the top", 1366, 768, Edge::top, 32},
        {"1280x720 with a panel along the bottom", 1280, 720, Edge::bottom, 40},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path caseFolder = folder / ("screen-" + std::to_string(run++));
        PrivateDisplay display(c.width, c.height, caseFolder / "xvfb");
        if (const auto& missing = display.missing()) GTEST_SKIP() << *missing;
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << display.error();
        std::filesystem::create_directories(caseFolder / "openbox");
        std::filesystem::create_directories(caseFolder / "daemon");
        ScopedOpenbox openbox(caseFolder / "openbox", display.name());
        if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
        xcb_connection_t* connection = xcb_connect(display.name().c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::optional<ScreenPanel> panel;
        if (c.panel) {
            panel.emplace(display.name(), *c.panel, c.thickness);
            // The manager leaves the panel's strip out of the work area.
            const int wantedHeight = c.height - c.thickness;
            ASSERT_TRUE(waitFor([&] {
                const auto area = property32(connection, root, "_NET_WORKAREA");
                return area.size() >= 4 && int(area[3]) == wantedHeight;
            }, 5s)) << "openbox did not make room for the panel";
        }
        const auto area = property32(connection, root, "_NET_WORKAREA"); // x, y, width, height per desktop
        ASSERT_GE(area.size(), 4u) << "openbox publishes the work area";
        if (c.panel == Edge::top) {
            EXPECT_EQ(int(area[1]), c.thickness);
        }

        // Each screen is the window's first: no frame saved on another screen comes back.
        std::filesystem::remove(folder / "home/.config/tovrin/user-defaults.json");
        auto shown = environment;
        shown["DISPLAY"] = display.name();
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          shown, caseFolder / "daemon");
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, shown, 20s).exitCode, 0);

        std::optional<Frame> frame;
        // Framed, then fitted: the window settles once the manager has put its frame round it.
        waitFor([&] {
            frame = recordingsFrame(connection);
            return frame && frame->top >= int(area[1]) && frame->bottom <= int(area[1] + area[3]);
        }, 10s);
        ASSERT_TRUE(frame) << "the recordings window is managed and framed";
        EXPECT_GE(frame->top, int(area[1])) << "the title bar is on the screen, clear of a panel";
        EXPECT_LE(frame->bottom, int(area[1] + area[3])) << "the bottom edge is on the screen, clear of a panel";
        EXPECT_GE(frame->left, int(area[0]));
        EXPECT_LE(frame->right, int(area[0] + area[2]));
        EXPECT_GT(frame->bottom - frame->top, c.height / 2) << "the window still takes the screen's height";
        xcb_disconnect(connection);

        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    }
}

} // namespace
} // namespace tovrin
