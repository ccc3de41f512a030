// The recordings window and the settings window walked with the keyboard alone, as a screen
// reader reports them: every place of the sidebar, the search, the settings and account
// buttons and the recordings list are reached by Tab, each with its name and its role; the
// list's arrows and Return open a recording; Ctrl+Page Down goes through every settings page.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

struct Stop {
    std::string role;
    std::string name;
    bool operator<(const Stop& other) const { return std::tie(role, name) < std::tie(other.role, other.name); }
};

std::string text(gchar* owned) {
    std::string value = owned ? owned : "";
    g_free(owned);
    return value;
}

// What the screen reader says has the keyboard: role and name.
std::optional<Stop> focused() {
    AtspiAccessible* found = findOnDesktopWhere([](AtspiAccessible* node) {
        AtspiStateSet* states = atspi_accessible_get_state_set(node);
        const bool has = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        if (states) g_object_unref(states);
        return has;
    });
    if (!found) return std::nullopt;
    Stop stop{text(atspi_accessible_get_role_name(found, nullptr)), text(atspi_accessible_get_name(found, nullptr))};
    g_object_unref(found);
    return stop;
}

void key(const std::string& keys) {
    ChildProcess::run("/usr/bin/xdotool", {"key", keys}, {}, 5s);
    std::this_thread::sleep_for(350ms);
}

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
    static std::vector<Stop> walk() {
        std::vector<Stop> stops;
        for (int press = 0; press < 40; ++press) {
            key("Tab");
            const auto stop = focused();
            if (!stop) continue;
            if (!stops.empty() && stop->role == stops.front().role && stop->name == stops.front().name) break;
            stops.push_back(*stop);
        }
        return stops;
    }

    static std::string listed(const std::vector<Stop>& stops) {
        std::string all;
        for (const auto& stop : stops) all += "  " + stop.role + " '" + stop.name + "'\n";
        return all;
    }

    static bool reached(const std::vector<Stop>& stops, const std::string& role, const std::string& name) {
        return std::any_of(stops.begin(), stops.end(),
                           [&](const Stop& stop) { return stop.role == role && stop.name.rfind(name, 0) == 0; });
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

    // Into the sidebar: the arrows go from place to place, Return chooses.
    while (focused() && !(focused()->role == "list item" && focused()->name == "Weekly sync")) key("Tab");
    key("Down");
    ASSERT_EQ(focused()->name, "Budget call") << "Down moves the list's current row";
    key("Return");
    EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home") != nullptr; }, 10s))
        << "Return opens the current recording\n" << daemon->error();

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

TEST_F(KeyboardWalkEndToEnd, ctrlPageDownGoesThroughEverySettingsPage) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    auto daemon = start();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s));
    key("ctrl+comma");
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PAGE_TAB, "General") != nullptr; }, 15s))
        << describeDesktop();
    const auto stops = walk();
    EXPECT_TRUE(reached(stops, "page tab", "General")) << listed(stops);
    std::set<std::string> pages;
    for (int step = 0; step < 6; ++step) {
        key("ctrl+Next");
        AtspiAccessible* selected = findOnDesktopWhere([](AtspiAccessible* node) {
            if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_PAGE_TAB) return false;
            AtspiStateSet* states = atspi_accessible_get_state_set(node);
            const bool has = states && atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
            if (states) g_object_unref(states);
            return has;
        });
        ASSERT_TRUE(selected) << describeDesktop();
        pages.insert(text(atspi_accessible_get_name(selected, nullptr)));
        g_object_unref(selected);
    }
    EXPECT_EQ(pages, (std::set<std::string>{"General", "Account", "Dictation", "Recording", "Calendars", "Integrations"}));
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

} // namespace
} // namespace tovrin
