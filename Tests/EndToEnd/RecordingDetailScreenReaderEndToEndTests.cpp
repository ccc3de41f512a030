// An opened recording in the running tray application as a screen reader meets it: every
// control it can reach by Tab or act on, anywhere in the recordings window and on both tabs of
// the notes, says what it is and what it is called, so that a control added later without a
// name or with a bare container's role shows up here too.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

std::string nameOf(AtspiAccessible* node) { return takeText(atspi_accessible_get_name(node, nullptr)); }
std::string roleOf(AtspiAccessible* node) { return takeText(atspi_accessible_get_role_name(node, nullptr)); }

int actionCount(AtspiAccessible* node) {
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    if (!action) return 0;
    const int count = atspi_action_get_n_actions(action, nullptr);
    g_object_unref(action);
    return count;
}

// Where `node` shows on the screen, to find an unnamed one by.
std::string placeOf(AtspiAccessible* node) {
    AtspiComponent* component = atspi_accessible_get_component_iface(node);
    if (!component) return "nowhere";
    AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!box) return "nowhere";
    const std::string place = std::to_string(box->width) + "x" + std::to_string(box->height) + " at " +
                              std::to_string(box->x) + "," + std::to_string(box->y);
    g_free(box);
    return place;
}

// A clock reading and nothing else ("12:34", "1:02:05"): it says when, not what a press does.
bool onlyATime(const std::string& name) {
    return !name.empty() && name.find(':') != std::string::npos &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == ':'; });
}

// What is wrong with how a control reads, or "" when a screen reader can use it.
std::string faultOf(const std::string& role, const std::string& name) {
    if (name.empty()) return "has no name";
    if (role == "filler" || role == "unknown" || role == "invalid") return "is a bare " + role;
    if (onlyATime(name)) return "is named by its time alone";
    return "";
}

// Every shown object under `node` that takes the keyboard or has an action, with what is
// wrong with it, one a line.
void collectFaults(AtspiAccessible* node, int depth, std::string& faults) {
    if (depth > 40) return;
    if (hasState(node, ATSPI_STATE_SHOWING) && (hasState(node, ATSPI_STATE_FOCUSABLE) || actionCount(node) > 0)) {
        const std::string role = roleOf(node);
        const std::string name = nameOf(node);
        if (const std::string fault = faultOf(role, name); !fault.empty())
            faults += "  " + role + " '" + name + "' " + fault + " (" + placeOf(node) + ")\n";
    }
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr);
        if (!child) continue;
        collectFaults(child, depth + 1, faults);
        g_object_unref(child);
    }
}

// The top-level window holding `node`, as a new reference.
AtspiAccessible* windowOf(AtspiAccessible* node) {
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(node));
    while (true) {
        AtspiAccessible* parent = atspi_accessible_get_parent(current, nullptr);
        if (!parent) return current;
        if (atspi_accessible_get_role(parent, nullptr) == ATSPI_ROLE_APPLICATION) {
            g_object_unref(parent);
            return current;
        }
        g_object_unref(current);
        current = parent;
    }
}

std::string faultsInTheWindowOf(AtspiAccessible* inside) {
    AtspiAccessible* window = windowOf(inside);
    std::string faults;
    collectFaults(window, 0, faults);
    g_object_unref(window);
    return faults;
}

// The role and name of what has the keyboard, "" when nothing does.
std::pair<std::string, std::string> focused() {
    AtspiAccessible* found = findOnDesktopWhere([](AtspiAccessible* node) { return hasState(node, ATSPI_STATE_FOCUSED); });
    if (!found) return {};
    std::pair<std::string, std::string> stop{roleOf(found), nameOf(found)};
    g_object_unref(found);
    return stop;
}

bool showsNameHolding(const std::string& part) {
    AtspiAccessible* found = findNameHolding(part);
    if (found) g_object_unref(found);
    return found != nullptr;
}

using Stops = std::vector<std::pair<std::string, std::string>>;

// Tab alone, round the window once: each stop as the screen reader reads it.
Stops tabRound() {
    Stops stops;
    for (int step = 0; step < 80; ++step) {
        typeKeys("Tab");
        const auto here = focused();
        if (here.first.empty()) continue;
        if (!stops.empty() && here == stops.front()) break;
        stops.push_back(here);
    }
    return stops;
}

std::ptrdiff_t indexOf(const Stops& stops, const std::string& role, const std::string& namePart) {
    const auto found = std::find_if(stops.begin(), stops.end(), [&](const auto& stop) {
        return stop.first == role && stop.second.find(namePart) != std::string::npos;
    });
    return found == stops.end() ? -1 : found - stops.begin();
}

class RecordingDetailScreenReader : public OpenedRecordingTest {
protected:
    void SetUp() override {
        OpenedRecordingTest::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        // Notes with a card of decisions, two task cards (so tasks can be picked), a task
        // with its owner and due date and one without a time; a transcript with its times.
        ASSERT_NO_FATAL_FAILURE(saveReview("We went through the export and the card titles.\n\n"
                                           "## Decisions\n\n- [0:40] Ship the export on Friday\n"
                                           "- [1:05] Keep the zip format\n\n"
                                           "## Tasks\n\n- [0:42] Ship the export with the zip (Ana, by Friday)\n"
                                           "- Write the release note\n\n"
                                           "## Bugs\n\n- [1:15] The card crops long titles\n",
                                           "**[0:40]** **Ana:** The export ships Friday, with the zip.\n\n"
                                           "**[1:14]** **Ben:** Long titles get cropped on the card.\n"));
        // An earlier recording on the same subject, offered below the notes.
        RecordingInfo planning;
        planning.id = "2025-01-01 09.00.00";
        planning.duration = 60;
        planning.title = "Export planning";
        planning.summary = RecordingInfo::Stage::done;
        const auto earlier = save(planning);
        std::ofstream(earlier / "summary.md") << "We planned the export zip.\n\n## Decisions\n\n- [0:10] The export is a zip\n";
        std::ofstream(earlier / "transcript.md") << "**[0:10]** **Ana:** The export should be a zip.\n";
    }
};

TEST_F(RecordingDetailScreenReader, everyControlOfTheOpenedRecordingHasANameAndARoleOnBothTabsAndByTab) {
    const auto daemon = open("2025-01-02%2010.00.00");
    ASSERT_TRUE(daemon);
    AtspiAccessible* back = nullptr;
    ASSERT_TRUE(waitFor([&] { return (back = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home")) != nullptr; }, 15s))
        << describeDesktop();

    const struct {
        const char* tab;
        const char* shows; // what the tab holds once it is drawn
    } tabs[] = {{"Notes", "Export planning"}, {"Transcript", "Long titles get cropped"}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.tab);
        AtspiAccessible* choice = findOnDesktop(ATSPI_ROLE_PAGE_TAB, tab.tab);
        ASSERT_TRUE(choice && pressAccessible(choice)) << describeDesktop();
        g_object_unref(choice);
        // On the notes, the related recordings are searched for after the page shows.
        ASSERT_TRUE(waitFor([&] { return showsNameHolding(tab.shows); }, 15s)) << describeDesktop();

        const std::string faults = faultsInTheWindowOf(back);
        EXPECT_TRUE(faults.empty()) << faults;

        // The two scrolling columns stay stops of their own, so the keyboard scrolls them.
        const Stops stops = tabRound();
        std::string reached;
        for (const auto& [role, name] : stops) reached += "  " + role + " '" + name + "'\n";
        for (const auto& [role, name] : stops) EXPECT_EQ(faultOf(role, name), "") << role << " '" << name << "'";
        for (const auto& area : {"Recording page", "Recording details"})
            EXPECT_GE(indexOf(stops, "panel", area), 0) << area << " by Tab; reached:\n" << reached;
        if (std::string(tab.tab) == "Notes") {
            // The related recordings, found after the page was laid out, come where they show:
            // below the notes, before the bar docked at the foot of the page.
            const auto related = indexOf(stops, "link", "Export planning");
            EXPECT_GE(related, 0) << reached;
            EXPECT_LT(related, indexOf(stops, "text", "Ask about these notes")) << reached;
        } else {
            EXPECT_GE(indexOf(stops, "push button", "Go to 1:14"), 0)
                << "a paragraph's time says what a press does; reached:\n" << reached;
        }
    }

    // While tasks are picked, each task row is one control of its own.
    AtspiAccessible* notes = findOnDesktop(ATSPI_ROLE_PAGE_TAB, "Notes");
    ASSERT_TRUE(notes && pressAccessible(notes));
    g_object_unref(notes);
    ASSERT_TRUE(pressButton("Select")) << describeDesktop();
    ASSERT_TRUE(waitFor([] {
        AtspiAccessible* all = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Select All");
        if (all) g_object_unref(all);
        return all != nullptr;
    }, 10s)) << describeDesktop();
    const std::string whilePicking = faultsInTheWindowOf(back);
    EXPECT_TRUE(whilePicking.empty()) << "while picking tasks:\n" << whilePicking;
    g_object_unref(back);

    // The related recording's link opens it.
    AtspiAccessible* link = nullptr;
    ASSERT_TRUE(waitFor([&] { return (link = findOnDesktop(ATSPI_ROLE_LINK, "Export planning")) != nullptr; }, 15s))
        << describeDesktop();
    ASSERT_TRUE(pressAccessible(link));
    g_object_unref(link);
    EXPECT_TRUE(waitFor([] {
        auto [title, at] = findTextHolding("Export planning");
        if (title) g_object_unref(title);
        return title != nullptr;
    }, 10s)) << describeDesktop();

    stop(*daemon);
}

} // namespace
} // namespace tovrin
