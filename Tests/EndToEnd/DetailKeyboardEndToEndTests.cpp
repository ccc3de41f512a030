// A recording's page walked with the keyboard alone, on a laptop's screen of its own under
// openbox, as a screen reader follows it: the keys go in through XTest and what holds the
// keyboard is read back from the accessibility bus after each one. Back from a team's list
// lands on the row that was opened; the player's controls keep their order once they show;
// while tasks are picked each row is one stop and every stop holds the keyboard; the Rename
// Speaker dialog and the trash alert stop only on their named controls; after each Tab there
// and in the settings one named object holds the keyboard; the menus opened from the page (the
// task popover's Send menu too, in English and Spanish), the home and the settings are heard
// entry by entry; after each action done by the keyboard it lands where the person was going,
// and opening a teammate's recording, its first play and Back are heard only where they land;
// the full-screen player is a named window that Tab goes round.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"
#include "EndToEnd/PrivateDisplay.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

struct Stop {
    std::string role;
    std::string name;
    bool operator==(const Stop&) const = default;
};

void PrintTo(const Stop& stop, std::ostream* out) {
    *out << stop.role << " '" << stop.name << "'";
}

// Every shown object under `node` that says it has the keyboard.
void collectFocused(AtspiAccessible* node, int depth, std::vector<Stop>& into) {
    if (depth > 40) return;
    if (hasState(node, ATSPI_STATE_FOCUSED))
        into.push_back({takeText(atspi_accessible_get_role_name(node, nullptr)), takeText(atspi_accessible_get_name(node, nullptr))});
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr);
        if (!child) continue;
        if (hasState(child, ATSPI_STATE_SHOWING)) collectFocused(child, depth + 1, into);
        g_object_unref(child);
    }
}

// The objects a screen reader was told took the keyboard, in the order the bus sent them.
class FocusEvents {
public:
    FocusEvents() {
        atspi_init();
        m_listener = atspi_event_listener_new(&FocusEvents::heard, this, nullptr);
        atspi_event_listener_register(m_listener, "object:state-changed:focused", nullptr);
    }
    ~FocusEvents() {
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", nullptr);
        g_object_unref(m_listener);
    }
    FocusEvents(const FocusEvents&) = delete;
    FocusEvents& operator=(const FocusEvents&) = delete;

    // What was heard since the last call, once the events on their way have come in.
    std::vector<Stop> take() {
        for (int round = 0; round < 30; ++round) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::exchange(m_heard, {});
    }

private:
    static void heard(AtspiEvent* event, void* self) {
        if (event->detail1 == 1 && event->source)
            static_cast<FocusEvents*>(self)->m_heard.push_back({takeText(atspi_accessible_get_role_name(event->source, nullptr)),
                                                                takeText(atspi_accessible_get_name(event->source, nullptr))});
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    AtspiEventListener* m_listener = nullptr;
    std::vector<Stop> m_heard;
};

std::string said(const std::vector<Stop>& focused) {
    if (focused.empty()) return "nothing";
    std::string all;
    for (const auto& stop : focused) all += (all.empty() ? "" : " + ") + stop.role + " '" + stop.name + "'";
    return all;
}

std::string listed(const std::vector<std::vector<Stop>>& presses) {
    std::string all;
    for (std::size_t press = 0; press < presses.size(); ++press)
        all += "  " + std::to_string(press + 1) + " " + said(presses[press]) + "\n";
    return all;
}

class DetailKeyboardEndToEnd : public OpenedRecordingOnItsOwnScreenTest {
protected:
    // A recording with its video, notes that hold decisions, tasks and a bug (so tasks can be
    // picked), and a transcript of two speakers whose names can be changed.
    void saveReview() {
        OpenedRecordingTest::saveReview("We went through the export and the card titles.\n\n"
                                        "## Decisions\n\n- [0:40] Ship the export on Friday\n\n"
                                        "## Tasks\n\n- [0:42] Ship the export with the zip (Ana, by Friday)\n"
                                        "- Write the release note\n\n"
                                        "## Bugs\n\n- [1:15] The card crops long titles\n",
                                        "<!-- speakers: Ana; Ben -->\n\n"
                                        "**[0:40]** **Ana:** The export ships Friday, with the zip.\n\n"
                                        "**[1:14]** **Ben:** Long titles get cropped on the card.\n");
    }

    // What of the daemon's windows says it has the keyboard: one object, when all is well.
    std::vector<Stop> focused() const {
        std::vector<Stop> found;
        if (!m_daemon) return found;
        atspi_init();
        AtspiAccessible* desktop = atspi_get_desktop(0);
        const int count = atspi_accessible_get_child_count(desktop, nullptr);
        for (int index = 0; index < count; ++index) {
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
            if (!application) continue;
            if (atspi_accessible_get_process_id(application, nullptr) == static_cast<guint>(m_daemon->pid()))
                collectFocused(application, 0, found);
            g_object_unref(application);
        }
        g_object_unref(desktop);
        return found;
    }

    // The first object of the daemon's (depth first) that `matches` accepts, as a new reference.
    AtspiAccessible* findInDaemon(const std::function<bool(AtspiAccessible*)>& matches) const {
        if (!m_daemon) return nullptr;
        atspi_init();
        AtspiAccessible* desktop = atspi_get_desktop(0);
        AtspiAccessible* found = nullptr;
        const int count = atspi_accessible_get_child_count(desktop, nullptr);
        for (int index = 0; index < count && !found; ++index) {
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
            if (!application) continue;
            if (atspi_accessible_get_process_id(application, nullptr) == static_cast<guint>(m_daemon->pid()))
                found = findAccessibleWhere(application, matches);
            g_object_unref(application);
        }
        g_object_unref(desktop);
        return found;
    }

    bool at(const std::string& role, const std::string& name) const {
        return at([&](const Stop& stop) { return stop.role == role && stop.name == name; });
    }
    bool at(const std::function<bool(const Stop&)>& wanted) const {
        const auto here = focused();
        return here.size() == 1 && wanted(here.front());
    }

    std::string where() const { return said(focused()); }

    void key(const std::string& keys) const { typeKeys(keys, environment); }

    // Presses `keys` until the keyboard is on that control; false after 60 presses.
    bool pressUntil(const std::string& keys, const std::string& role, const std::string& name) const {
        return pressUntil(keys, [&](const Stop& stop) { return stop.role == role && stop.name == name; });
    }
    bool pressUntil(const std::string& keys, const std::function<bool(const Stop&)>& wanted) const {
        for (int press = 0; press < 60; ++press) {
            if (at(wanted)) return true;
            key(keys);
        }
        return at(wanted);
    }

    // Tab `count` times: what held the keyboard after each press.
    std::vector<std::vector<Stop>> tabs(int count) const {
        std::vector<std::vector<Stop>> presses;
        for (int press = 0; press < count; ++press) {
            key("Tab");
            presses.push_back(focused());
        }
        return presses;
    }

    // Tab round the window once, from where the keyboard is: what held it after each press.
    std::vector<std::vector<Stop>> round() const {
        const auto start = focused();
        std::vector<std::vector<Stop>> presses;
        for (int press = 0; press < 80; ++press) {
            key("Tab");
            presses.push_back(focused());
            if (presses.back() == start) break;
        }
        return presses;
    }

    void startDaemon(const std::string& link) {
        m_daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                       environment, folder.path());
        ASSERT_TRUE(m_daemon->waitForError("· ^C to quit")) << m_daemon->error();
        const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {link}, environment, 20s);
        ASSERT_EQ(sent.exitCode, 0) << sent.error;
    }

    void openReview() {
        ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings/open?id=2025-01-02%2010.00.00"));
        ASSERT_TRUE(waitFor([this] { return at("push button", "Back to Home"); }, 15s))
            << "the opened page takes the keyboard; it is on " << where() << "\n" << m_daemon->error();
    }

    void TearDown() override {
        if (m_daemon) stop(*m_daemon);
        m_daemon.reset();
    }

    std::unique_ptr<BackgroundProcess> m_daemon;
};

// A recording shared with the team by keyboard from Share, and then no longer from the menu
// beside it: each makes the button again for its new state, and the new button keeps the
// keyboard on the half that did it, not the next control along.
TEST_F(DetailKeyboardEndToEnd, shareAndStopSharingByKeyboardKeepTheKeyboardOnTheShareButton) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    ASSERT_EQ(setUpTestTeam(server, environment, "Ann Lee").exitCode, 0);
    saveReview();
    ASSERT_NO_FATAL_FAILURE(openReview());

    ASSERT_TRUE(pressUntil("Tab", "push button", "Share")) << where();
    key("space");
    EXPECT_TRUE(waitFor([this] { return at("push button", "Copy Link"); }, 60s))
        << "after Share the keyboard is on " << where() << "\n" << m_daemon->error();
    ASSERT_TRUE(pressUntil("Tab", "push button", "More ways to share")) << where();
    key("space");
    ASSERT_TRUE(pressUntil("Down", "menu item", "Stop Sharing")) << where();
    key("Return");
    const auto shareIsBack = [this] {
        AtspiAccessible* share = findInDaemon([](AtspiAccessible* node) {
            return takeText(atspi_accessible_get_name(node, nullptr)) == "Share";
        });
        if (share) g_object_unref(share);
        return share != nullptr;
    };
    EXPECT_TRUE(waitFor(shareIsBack, 60s)) << "the recording is no longer shared\n" << m_daemon->error();
    EXPECT_TRUE(at("push button", "More ways to share")) << "after Stop Sharing the keyboard is on " << where();
}

// A teammate's recordings in the Team list and in Shared with me: opened from their row by the
// keyboard, Back shows the list again with the keyboard on that row, and it stays there once
// the team's list has been fetched again behind it.
TEST_F(DetailKeyboardEndToEnd, backFromTheTeamAndSharedListsIsOnTheOpenedRowAgain) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    TemporaryFolder teammateFolder;
    ASSERT_NO_FATAL_FAILURE(joinTeamWhereATeammateShared(server, teammateFolder, environment));
    ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings"));
    ASSERT_TRUE(waitFor([this] { return !focused().empty(); }, 15s)) << m_daemon->error();

    for (const std::string place : {"Team", "Shared with me"}) {
        SCOPED_TRACE(place);
        // The sidebar is one stop, named by its current place.
        ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) {
            return stop.role == "list item" && (stop.name == "Home" || stop.name == "Team" || stop.name == "Shared with me");
        })) << where();
        ASSERT_TRUE(pressUntil("Up", "list item", "Home")) << where();
        ASSERT_TRUE(pressUntil("Down", "list item", place)) << where();
        key("Return");
        ASSERT_TRUE(pressUntil("Tab", "list item", "Pricing questions")) << "the list by Tab: " << where();
        key("Down");
        ASSERT_TRUE(at("list item", "Roadmap review")) << where();
        key("Return");
        ASSERT_TRUE(waitFor([this] { return at("push button", "Back to Home"); }, 10s)) << where();
        key("ctrl+bracketleft");
        EXPECT_TRUE(waitFor([this] { return at("list item", "Roadmap review"); }, 10s))
            << "Back lands on the row that was opened, not on " << where();
        std::this_thread::sleep_for(3s); // the list fetched again is drawn again
        EXPECT_TRUE(at("list item", "Roadmap review")) << "once the team's list came again: " << where();
    }
}

// The player's controls start hidden and show at the first play: Tab then goes from Pause
// through the position, the sound and full screen, one after the other, and on to the side
// column, as before the first play it went from Play to the side column.
TEST_F(DetailKeyboardEndToEnd, thePlayersControlsComeInTheirOrderOnceTheyShow) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    ASSERT_NO_FATAL_FAILURE(openReview());
    const auto play = [this] {
        return at([](const Stop& stop) { return stop.role == "push button" && stop.name.starts_with("Play, "); });
    };
    ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) { return stop.role == "push button" && stop.name.starts_with("Play, "); }))
        << where();
    const auto before = tabs(1);
    EXPECT_EQ(before.front(), (std::vector<Stop>{{"panel", "Recording details"}})) << "before the first play:\n"
                                                                                  << listed(before);
    key("shift+Tab");
    ASSERT_TRUE(play()) << where();
    key("space");
    ASSERT_TRUE(waitFor([this] { return at("push button", "Pause"); }, 10s)) << where() << "\n" << m_daemon->error();

    const auto presses = tabs(5);
    const std::vector<std::vector<Stop>> wanted{{{"slider", "Position"}},
                                                {{"push button", "Mute"}},
                                                {{"slider", "Volume"}},
                                                {{"push button", "Enter Full Screen"}},
                                                {{"panel", "Recording details"}}};
    EXPECT_EQ(presses, wanted) << "Tab from Pause:\n" << listed(presses);
}

// While tasks are picked each task row is one control: Tab goes from row to row, never to a
// row's time, and every press leaves the keyboard on something a screen reader can name; Space
// on a row picks it, and picking goes on.
TEST_F(DetailKeyboardEndToEnd, whilePickingEachTaskRowIsOneStopAndEveryStopHoldsTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    ASSERT_NO_FATAL_FAILURE(openReview());
    ASSERT_TRUE(pressUntil("Tab", "push button", "Select")) << where();
    key("space");
    ASSERT_TRUE(waitFor([this] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Select All") != nullptr; }, 10s));

    const auto presses = round();
    for (std::size_t press = 0; press < presses.size(); ++press) {
        EXPECT_EQ(presses[press].size(), 1u) << "press " << press + 1 << " of the round:\n" << listed(presses);
        if (presses[press].size() != 1) continue;
        const Stop& stop = presses[press].front();
        EXPECT_FALSE(stop.name.empty()) << stop.role << " without a name:\n" << listed(presses);
    }
    const struct {
        const char* row;
        const char* time;
    } rows[] = {{"Ship the export with the zip (Ana, by Friday)", "Go to 0:42"}, {"The card crops long titles", "Go to 1:15"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const auto found = std::find_if(presses.begin(), presses.end(), [&](const std::vector<Stop>& stop) {
            return stop.size() == 1 && stop.front().role == "push button" && stop.front().name.starts_with(row.row);
        });
        ASSERT_NE(found, presses.end()) << "the row by Tab:\n" << listed(presses);
        if (found + 1 != presses.end()) {
            EXPECT_NE(*(found + 1), (std::vector<Stop>{{"push button", row.time}})) << "the row's time is a stop:\n"
                                                                                  << listed(presses);
        }
    }

    // Space on a row picks it: the selection goes on, with that row picked.
    const std::string first = rows[0].row;
    ASSERT_TRUE(pressUntil("Tab", [&](const Stop& stop) { return stop.name.starts_with(first); })) << where();
    key("space");
    EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Clear the selection") != nullptr; }, 5s))
        << "picking goes on";
    AtspiAccessible* row = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, first);
    ASSERT_TRUE(row);
    EXPECT_TRUE(hasState(row, ATSPI_STATE_SELECTED)) << "Space picked the row";
    g_object_unref(row);
}

// The Rename Speaker dialog and the alert before a move to the Trash: Tab goes round their
// controls alone, each the one thing that holds the keyboard, each by its name; no bare panel
// of their buttons says it holds it too.
TEST_F(DetailKeyboardEndToEnd, theRenameDialogAndTheTrashAlertStopOnlyOnTheirNamedControls) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    ASSERT_NO_FATAL_FAILURE(openReview());
    const struct {
        const char* name;
        std::function<void()> open;
        Stop first; // where the keyboard lands as it opens
        std::vector<Stop> stops;
    } cases[] = {
        {"Rename Speaker",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "page tab", "Transcript")) << where();
             key("space");
             ASSERT_TRUE(pressUntil("Tab", "push button", "Ana")) << where();
             key("space");
         },
         {"text", "Name"},
         {{"text", "Name"}, {"push button", "Rename"}, {"push button", "Cancel"}}},
        {"Move to Trash",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "More")) << where();
             key("space");
             key("Up"); // the menu's last item
             key("Return");
         },
         {"push button", "Cancel"},
         {{"push button", "Move to Trash"}, {"push button", "Cancel"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.open());
        ASSERT_TRUE(waitFor([&] { return at(c.first.role, c.first.name); }, 10s)) << "it opens on " << where();
        const auto presses = tabs(static_cast<int>(c.stops.size()) * 2);
        for (std::size_t press = 0; press < presses.size(); ++press) {
            ASSERT_EQ(presses[press].size(), 1u) << "press " << press + 1 << ":\n" << listed(presses);
            const Stop& stop = presses[press].front();
            EXPECT_NE(std::find(c.stops.begin(), c.stops.end(), stop), c.stops.end()) << listed(presses);
        }
        for (const auto& stop : c.stops)
            EXPECT_NE(std::find(presses.begin(), presses.end(), std::vector<Stop>{stop}), presses.end())
                << stop.role << " '" << stop.name << "' by Tab:\n" << listed(presses);
        key("Escape");
        ASSERT_TRUE(waitFor([this] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel") == nullptr; }, 10s));
    }
}

// After each Tab through a recording's page and through settings pages, one object says it
// holds the keyboard, as a screen reader walks the focus: a named control or panel, never the
// bare view or page inside a scroll area beside it.
TEST_F(DetailKeyboardEndToEnd, afterEachTabOneNamedObjectHoldsTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    ASSERT_NO_FATAL_FAILURE(openReview());
    const auto check = [](const std::vector<std::vector<Stop>>& presses) {
        for (std::size_t press = 0; press < presses.size(); ++press) {
            ASSERT_EQ(presses[press].size(), 1u) << "press " << press + 1 << ":\n" << listed(presses);
            const Stop& stop = presses[press].front();
            EXPECT_FALSE(stop.name.empty()) << "press " << press + 1 << ":\n" << listed(presses);
            EXPECT_NE(stop.role, "filler") << "press " << press + 1 << ":\n" << listed(presses);
            EXPECT_NE(stop.role, "label") << "press " << press + 1 << ":\n" << listed(presses);
        }
    };
    {
        SCOPED_TRACE("the recording's page");
        check(tabs(16));
    }
    ASSERT_TRUE(waitFor([this] {
        key("ctrl+comma");
        return at("page tab", "General") || findOnDesktop(ATSPI_ROLE_PAGE_TAB, "General") != nullptr;
    }, 15s)) << where();
    {
        SCOPED_TRACE("General");
        ASSERT_TRUE(pressUntil("Tab", "page tab", "General")) << where();
        check(tabs(16));
    }
    {
        // Its instructions are a text field that scrolls.
        SCOPED_TRACE("Recording");
        ASSERT_TRUE(pressUntil("ctrl+Next", "page tab", "Recording")) << where();
        check(tabs(16));
    }
}

// What an X selection holds now, as its list of kinds (xclip's TARGETS); "" when none.
std::string clipboardKinds(const ChildProcess::Environment& environment) {
    return ChildProcess::run("/usr/bin/xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}, environment, 5s).output;
}

// Each action of the page done by the keyboard alone, one after the other, and where the
// keyboard is once it is over: on the control that did it, or where the person was going;
// never on the window's first stop, on a panel, or nowhere.
TEST_F(DetailKeyboardEndToEnd, afterEachActionTheKeyboardIsWhereThePersonWasGoing) {
    if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed (scripts/install-deps installs it)";
    ASSERT_NO_FATAL_FAILURE(saveReview());
    ASSERT_NO_FATAL_FAILURE(openReview());
    const auto expanded = [this](const std::string& name) {
        AtspiAccessible* title = findInDaemon([&](AtspiAccessible* node) {
            return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON &&
                   takeText(atspi_accessible_get_name(node, nullptr)) == name;
        });
        const bool open = title && hasState(title, ATSPI_STATE_EXPANDED);
        if (title) g_object_unref(title);
        return open;
    };
    const struct {
        const char* action;
        std::function<void()> act;
        Stop landing;
        std::function<bool()> done; // the action's effect, once it is over
    } actions[] = {
        {"Space on a side card's title folds it",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "Tasks, 2")) << where();
             key("space");
         },
         {"push button", "Tasks, 2"},
         [&] { return !expanded("Tasks, 2"); }},
        {"Return on the folded title opens it again",
         [this] { key("Return"); },
         {"push button", "Tasks, 2"},
         [&] { return expanded("Tasks, 2"); }},
        // The test's own screen starts with an empty clipboard.
        {"Copy Image in the moment's card",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "Copy Image")) << where();
             key("space");
         },
         {"push button", "Copy Image"},
         [this] { return clipboardKinds(environment).find("image/png") != std::string::npos; }},
        {"Escape that ends picking tasks",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "Select")) << where();
             key("space");
             ASSERT_TRUE(waitFor([this] { return at("push button", "Select All"); }, 10s))
                 << "Select All takes Select's place and the keyboard: " << where();
             ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) { return stop.name.starts_with("Write the release note"); }))
                 << where();
             key("space");
             ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Clear the selection") != nullptr; }, 5s));
             key("Escape");
         },
         {"push button", "Select"},
         [] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Clear the selection") == nullptr; }},
        {"Rename in Rename Speaker",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "page tab", "Transcript")) << where();
             key("space");
             ASSERT_TRUE(pressUntil("Tab", "push button", "Ana")) << where();
             key("space");
             ASSERT_TRUE(waitFor([this] { return at("text", "Name"); }, 10s)) << "the dialog opens on " << where();
             key("ctrl+a");
             ChildProcess::run("/usr/bin/xdotool", {"type", "--delay", "30", "Ana Ruiz"}, environment, 10s);
             ASSERT_TRUE(pressUntil("Tab", "push button", "Rename")) << where();
             key("space");
         },
         {"push button", "Ana Ruiz"},
         [this] {
             std::ifstream file(library().file("2025-01-02 10.00.00", "transcript.md"));
             const std::string transcript{std::istreambuf_iterator<char>(file), {}};
             return transcript.find("**Ana Ruiz:**") != std::string::npos;
         }},
    };
    std::string walk;
    for (const auto& each : actions) {
        SCOPED_TRACE(each.action);
        ASSERT_NO_FATAL_FAILURE(each.act());
        const bool over = waitFor(each.done, 15s);
        EXPECT_TRUE(over) << "the action did not happen\n" << m_daemon->error();
        const bool landed = waitFor([&] { return at(each.landing.role, each.landing.name); }, 5s);
        walk += std::string("  ") + each.action + ": " + where() + "\n";
        EXPECT_TRUE(landed) << "the keyboard belongs on " << each.landing.role << " '" << each.landing.name << "'\n"
                            << walk;
    }
    std::cout << "landings:\n" << walk;
}

// A teammate's audio and video, each shared with an entry that says it lasts far longer than
// its media does: opened from the Team list, played for the first time and left with Back, all
// by the keyboard. A screen reader hears only the control that holds the keyboard at the end
// of each; no other control, nor a panel, in passing. The first play keeps the keyboard on the
// play button, now Pause, as the page takes the media's own length.
TEST_F(DetailKeyboardEndToEnd, aScreenReaderHearsOnlyWhereTheKeyboardLandsAfterOpenFirstPlayAndBack) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    TemporaryFolder teammateFolder;
    const auto teammate = ChildProcess::homeIn(teammateFolder.path());
    ASSERT_EQ(setUpTestTeam(server, teammate, "Ben Ode").exitCode, 0);
    RecordingLibrary theirs{teammateFolder / "home" / "Videos" / "Tovrin"};
    const struct {
        const char* title;
        RecordingInfo::Kind kind;
        std::vector<std::string> media; // ffmpeg's inputs: half a minute
        std::function<bool(const Stop&)> play;
    } cases[] = {
        {"Standup audio", RecordingInfo::Kind::audio, {"-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:a", "aac"},
         [](const Stop& stop) { return stop.role == "push button" && stop.name.starts_with("Play"); }},
        {"Roadmap video", RecordingInfo::Kind::screen,
         {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=30", "-f", "lavfi", "-i",
          "sine=frequency=440:duration=30", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
         [](const Stop& stop) { return stop.role == "push button" && stop.name.starts_with("Play, "); }},
    };
    auto ago = 2h;
    for (const auto& c : cases) {
        RecordingInfo shared = theirs.create(std::chrono::system_clock::now() - ago, c.kind);
        ago += 1h;
        shared.title = c.title;
        shared.duration = 95; // the media lasts half a minute
        theirs.save(shared);
        std::vector<std::string> arguments{"-nostdin", "-loglevel", "error"};
        arguments.insert(arguments.end(), c.media.begin(), c.media.end());
        arguments.push_back(theirs.file(shared.id, shared.videoFile).string());
        const auto made = ChildProcess::run("/usr/bin/ffmpeg", arguments, {}, 60s);
        ASSERT_EQ(made.exitCode, 0) << made.error;
        const auto uploaded = teamCommand(teammate, {"share", shared.id});
        ASSERT_EQ(uploaded.exitCode, 0) << uploaded.error << uploaded.output;
    }
    ASSERT_EQ(setUpTestTeam(server, environment, "Ann Lee").exitCode, 0);
    FocusEvents events;
    ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings"));
    ASSERT_TRUE(waitFor([this] { return !focused().empty(); }, 15s)) << m_daemon->error();
    ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) {
        return stop.role == "list item" && (stop.name == "Home" || stop.name == "Team" || stop.name == "Shared with me");
    })) << where();
    ASSERT_TRUE(pressUntil("Up", "list item", "Home")) << where();
    ASSERT_TRUE(pressUntil("Down", "list item", "Team")) << where();
    key("Return");

    // Every focus event since the last look names the one control that holds the keyboard now
    // (a play button's name carries the playing time, which moves on meanwhile).
    const auto untimed = [](Stop stop) {
        if (const auto comma = stop.name.find(", "); comma != std::string::npos && stop.name.starts_with("P"))
            stop.name.resize(comma);
        return stop;
    };
    const auto onlyTheLanding = [&](const std::string& what) {
        const auto here = focused();
        const auto heard = events.take();
        ASSERT_EQ(here.size(), 1u) << what << ": " << said(here);
        EXPECT_FALSE(heard.empty()) << what << ": the reader is told where the keyboard went";
        for (const auto& each : heard)
            EXPECT_EQ(untimed(each), untimed(here.front()))
                << what << ": it heard " << said(heard) << ", the keyboard is on " << said(here);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(pressUntil("Tab", "list item", "Standup audio")) << "the list by Tab: " << where();
        ASSERT_TRUE(pressUntil("Down", "list item", c.title)) << where();
        events.take();
        key("Return");
        ASSERT_TRUE(waitFor([this] { return at("push button", "Back to Home"); }, 10s)) << where();
        ASSERT_NO_FATAL_FAILURE(onlyTheLanding("open"));

        ASSERT_TRUE(pressUntil("Tab", c.play)) << where();
        events.take();
        key("space");
        const auto pause = [](const Stop& stop) { return stop.role == "push button" && stop.name.starts_with("Pause"); };
        EXPECT_TRUE(waitFor([&] { return at(pause); }, 10s))
            << "the first play stays on the play button, now Pause; the keyboard is on " << where() << "\n"
            << m_daemon->error();
        // Once the media's own length has come in and the page was made again for it.
        EXPECT_TRUE(waitFor([this] {
            return findInDaemon([](AtspiAccessible* node) {
                       return takeText(atspi_accessible_get_name(node, nullptr)) == "Pause, 0:02";
                   }) != nullptr;
        }, 10s)) << "it plays on";
        EXPECT_TRUE(at(pause)) << where();
        ASSERT_NO_FATAL_FAILURE(onlyTheLanding("the first play"));
        key("space");

        events.take();
        key("ctrl+bracketleft");
        ASSERT_TRUE(waitFor([&] { return at("list item", c.title); }, 10s)) << "Back lands on the row: " << where();
        // The list's own screen is made anew as it shows; of the page left, nothing is heard,
        // nor the window's first stop on the way.
        const auto heard = events.take();
        for (const auto& each : heard) {
            EXPECT_NE(untimed(each), (Stop{"push button", "Back to Home"})) << said(heard);
            EXPECT_NE(untimed(each), (Stop{"push button", "Pause"})) << said(heard);
            EXPECT_FALSE(each.name.starts_with("Load ")) << said(heard);
        }
        EXPECT_NE(std::find(heard.begin(), heard.end(), Stop{"list item", c.title}), heard.end()) << said(heard);
    }
}

// The player's full screen, by the keyboard: a window of its own named by the recording, which
// takes the keyboard on the control that opened it (now Exit Full Screen); Tab goes round its
// controls, each named; Escape leaves it with the keyboard back on Enter Full Screen.
TEST_F(DetailKeyboardEndToEnd, theFullScreenPlayerIsANamedWindowWalkedByTab) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    ASSERT_NO_FATAL_FAILURE(openReview());
    ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) { return stop.role == "push button" && stop.name.starts_with("Play, "); }))
        << where();
    key("space");
    ASSERT_TRUE(waitFor([this] { return at("push button", "Pause"); }, 10s)) << where();
    ASSERT_TRUE(pressUntil("Tab", "push button", "Enter Full Screen")) << where();
    key("space");
    ASSERT_TRUE(waitFor([this] { return at("push button", "Exit Full Screen"); }, 10s))
        << "the full screen takes the keyboard on " << where() << "\n" << describeDesktop();

    // The window that holds the keyboard is named by the recording.
    AtspiAccessible* window = findInDaemon([](AtspiAccessible* node) {
        if (!hasState(node, ATSPI_STATE_ACTIVE)) return false;
        const AtspiRole role = atspi_accessible_get_role(node, nullptr);
        return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW;
    });
    ASSERT_TRUE(window) << describeDesktop();
    EXPECT_EQ(takeText(atspi_accessible_get_name(window, nullptr)), "Export review") << describeDesktop();
    g_object_unref(window);

    const auto presses = round();
    const std::vector<std::vector<Stop>> wanted{{{"push button", "Pause"}},
                                                {{"slider", "Position"}},
                                                {{"push button", "Mute"}},
                                                {{"slider", "Volume"}},
                                                {{"push button", "Exit Full Screen"}}};
    EXPECT_EQ(presses, wanted) << "Tab round the full screen:\n" << listed(presses);

    key("Escape");
    EXPECT_TRUE(waitFor([this] { return at("push button", "Enter Full Screen"); }, 10s))
        << "Escape gives the keyboard back to Enter Full Screen; it is on " << where();
}

// An entry of a menu as a screen reader finds it.
struct Entry {
    std::string name;
    bool checkable = false;
    bool checked = false;
};

// The shown menu of the daemon's whose parent `parentRole` names, as a new reference; null
// when none shows.
AtspiAccessible* shownMenu(const std::function<AtspiAccessible*(const std::function<bool(AtspiAccessible*)>&)>& find,
                           AtspiRole parentRole) {
    return find([parentRole](AtspiAccessible* node) {
        const AtspiRole role = atspi_accessible_get_role(node, nullptr);
        if ((role != ATSPI_ROLE_POPUP_MENU && role != ATSPI_ROLE_MENU) || !hasState(node, ATSPI_STATE_SHOWING)) return false;
        AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
        const bool placed = parent && atspi_accessible_get_role(parent, nullptr) == parentRole;
        if (parent) g_object_unref(parent);
        return placed;
    });
}

// The entries of `menu` a person can choose now, in order; each names `menu` as its parent.
std::vector<Entry> entriesOf(AtspiAccessible* menu) {
    std::vector<Entry> entries;
    const int count = atspi_accessible_get_child_count(menu, nullptr);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* item = atspi_accessible_get_child_at_index(menu, index, nullptr);
        if (!item) continue;
        AtspiAccessible* parent = atspi_accessible_get_parent(item, nullptr);
        EXPECT_EQ(parent, menu) << "entry " << index << " names its menu as its parent";
        if (parent) g_object_unref(parent);
        if (atspi_accessible_get_role(item, nullptr) == ATSPI_ROLE_MENU_ITEM && hasState(item, ATSPI_STATE_ENABLED) &&
            hasState(item, ATSPI_STATE_SHOWING))
            entries.push_back({takeText(atspi_accessible_get_name(item, nullptr)), hasState(item, ATSPI_STATE_CHECKABLE),
                               hasState(item, ATSPI_STATE_CHECKED)});
        g_object_unref(item);
    }
    return entries;
}

// A menu opened from the keyboard, as a screen reader meets it: a popup menu inside the window,
// named by the control that opened it, its entries menu items (checkable ones with their
// checked state); after each Down, Up, Home and End its current entry is the one object that
// holds the keyboard, heard as a menu item by its text, and the reader is told of each move; a
// submenu opened with Right lies in its entry and is walked the same way, Left goes back to the
// entry; Escape gives the keyboard back to the control, and the reader is told.
TEST_F(DetailKeyboardEndToEnd, aMenuOpenedByTheKeyboardIsHeardItemByItem) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    FocusEvents events;
    ASSERT_NO_FATAL_FAILURE(openReview());
    const auto find = [this](const std::function<bool(AtspiAccessible*)>& matches) { return findInDaemon(matches); };
    enum class Kind { actions, choice, withSubmenu };
    const struct {
        const char* name;
        std::function<void()> open;
        Stop opener;
        Kind kind;
    } cases[] = {
        {"the page's More menu",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "More")) << where();
             key("Return");
         },
         {"push button", "More"},
         Kind::actions},
        {"the page's share menu",
         [this] {
             ASSERT_TRUE(pressUntil("shift+Tab", "push button", "More ways to share")) << where();
             key("Return");
         },
         {"push button", "More ways to share"},
         Kind::withSubmenu},
        // Last on the page: Escape from the menu leaves the popover open, with the keyboard on
        // the button that opened the menu.
        {"the Send menu of a task's popover",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) {
                 return stop.role == "push button" && stop.name.starts_with("Show the task") &&
                        stop.name.ends_with("Ship the export with the zip (Ana, by Friday)");
             })) << where();
             key("Return");
             ASSERT_TRUE(pressUntil("Tab", "push button", "More ways to send")) << where();
             key("Return");
         },
         {"push button", "More ways to send"},
         Kind::withSubmenu},
        {"a home row's menu",
         [this] {
             key("Escape"); // the task's popover closes
             ASSERT_TRUE(waitFor([this] { return at([](const Stop& stop) { return stop.name.starts_with("Show the task"); }); }, 5s))
                 << where();
             key("ctrl+bracketleft");
             ASSERT_TRUE(pressUntil("Tab", "list item", "Export review")) << where();
             key("Menu");
         },
         {"list item", "Export review"},
         Kind::actions},
        {"a settings drop-down",
         [this] {
             ASSERT_TRUE(waitFor([this] {
                 key("ctrl+comma");
                 return findOnDesktop(ATSPI_ROLE_PAGE_TAB, "General") != nullptr;
             }, 15s)) << where();
             ASSERT_TRUE(pressUntil("Tab", "combo box", "Dictation key")) << where();
             key("space");
         },
         {"combo box", "Dictation key"},
         Kind::choice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.open());
        AtspiAccessible* menu = nullptr;
        ASSERT_TRUE(waitFor([&] { return (menu = shownMenu(find, ATSPI_ROLE_FRAME)) != nullptr; }, 5s))
            << "no menu in the window:\n" << describeDesktop();
        EXPECT_EQ(takeText(atspi_accessible_get_name(menu, nullptr)), c.opener.name) << "the menu is named by its opener";
        const std::vector<Entry> entries = entriesOf(menu);
        g_object_unref(menu);
        ASSERT_GE(entries.size(), 2u) << describeDesktop();
        if (c.kind == Kind::choice) {
            EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const Entry& each) { return each.checked; }), 1)
                << "the chosen entry is checked";
        }
        events.take();

        const auto expectCurrent = [&](const std::string& pressed, const std::string& name) {
            key(pressed);
            const Stop wanted{"menu item", name};
            EXPECT_EQ(focused(), std::vector<Stop>{wanted}) << pressed << " makes '" << name << "' current";
            const auto heard = events.take();
            EXPECT_NE(std::find(heard.begin(), heard.end(), wanted), heard.end())
                << pressed << ": the reader is told of '" << name << "'; it heard " << said(heard);
        };
        for (const auto& entry : entries) expectCurrent("Down", entry.name);
        expectCurrent("Up", entries[entries.size() - 2].name);
        expectCurrent("Home", entries.front().name);
        expectCurrent("End", entries.back().name);

        if (c.kind == Kind::withSubmenu) {
            // Down until Right opens a submenu, which lies in its entry.
            AtspiAccessible* submenu = nullptr;
            std::string opening;
            key("Home");
            for (std::size_t step = 0; step < entries.size() && !submenu; ++step) {
                const auto here = focused();
                opening = here.size() == 1 ? here.front().name : "";
                key("Right");
                submenu = shownMenu(find, ATSPI_ROLE_MENU_ITEM);
                if (!submenu) key("Down");
            }
            ASSERT_TRUE(submenu) << "no entry opens a submenu with Right:\n" << describeDesktop();
            EXPECT_EQ(takeText(atspi_accessible_get_name(submenu, nullptr)), opening) << "the submenu is named by its entry";
            const std::vector<Entry> inner = entriesOf(submenu);
            g_object_unref(submenu);
            ASSERT_GE(inner.size(), 2u);
            const std::vector<Stop> first{{"menu item", inner.front().name}};
            EXPECT_EQ(focused(), first) << "Right makes its first entry current";
            events.take();
            expectCurrent("Down", inner[1].name);
            expectCurrent("Left", opening);
        }

        key("Escape");
        EXPECT_TRUE(waitFor([&] { return at(c.opener.role, c.opener.name); }, 3s))
            << "Escape gives the keyboard back to " << c.opener.name << "; it is on " << where();
        const auto heard = events.take();
        EXPECT_NE(std::find(heard.begin(), heard.end(), c.opener), heard.end())
            << "the reader is told the keyboard is back on " << c.opener.name << "; it heard " << said(heard);
    }
}

// The task popover's Send menu in Spanish: opened from its button by the keyboard, it is a
// menu inside the window named by that button, and Down makes its first entry current.
TEST_F(DetailKeyboardEndToEnd, theTaskPopoversSendMenuIsHeardInSpanish) {
    ASSERT_NO_FATAL_FAILURE(saveReview());
    environment["LANGUAGE"] = "es_ES.UTF-8";
    environment["LANG"] = "es_ES.UTF-8";
    ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings/open?id=2025-01-02%2010.00.00"));
    ASSERT_TRUE(waitFor([this] { return at("push button", "Volver al inicio"); }, 15s)) << where() << "\n" << m_daemon->error();
    ASSERT_TRUE(pressUntil("Tab", [](const Stop& stop) {
        return stop.name == "Mostrar las evidencias de la tarea: Ship the export with the zip (Ana, by Friday)";
    })) << where();
    key("Return");
    ASSERT_TRUE(pressUntil("Tab", "push button", "Otras formas de enviar")) << where();
    key("Return");
    const auto find = [this](const std::function<bool(AtspiAccessible*)>& matches) { return findInDaemon(matches); };
    AtspiAccessible* menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = shownMenu(find, ATSPI_ROLE_FRAME)) != nullptr; }, 5s))
        << "no menu in the window:\n" << describeDesktop();
    EXPECT_EQ(takeText(atspi_accessible_get_name(menu, nullptr)), "Otras formas de enviar");
    const std::vector<Entry> entries = entriesOf(menu);
    g_object_unref(menu);
    ASSERT_GE(entries.size(), 2u) << describeDesktop();
    key("Down");
    EXPECT_EQ(focused(), (std::vector<Stop>{{"menu item", entries.front().name}}));
    key("Escape");
    EXPECT_TRUE(waitFor([this] { return at("push button", "Otras formas de enviar"); }, 3s)) << where();
}

} // namespace
} // namespace tovrin
