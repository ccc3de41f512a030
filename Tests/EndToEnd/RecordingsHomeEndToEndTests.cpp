// The recordings window's home in the running tray application, used as a screen reader user
// uses it: rows found and pressed through the accessibility bus, the move to the Trash
// confirmed or cancelled in its alert.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::Keyboard;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class RecordingsHomeEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    void add(const std::string& id, const std::string& title, std::chrono::hours ago) {
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = std::chrono::system_clock::now() - ago;
        info.duration = 65;
        info.hasMicrophone = true;
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        std::filesystem::create_directories(library().root / id);
        library().save(info);
    }

    // Starts the tray application and shows its recordings window.
    void showRecordingsWindow(std::optional<BackgroundProcess>& daemon) {
        daemon.emplace(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
        ASSERT_EQ(shown.exitCode, 0) << shown.error;
    }

    // The first object on the desktop with that role whose name starts so, waiting for it.
    static AtspiAccessible* find(AtspiRole role, const std::string& name) {
        AtspiAccessible* found = nullptr;
        waitFor([&] { return (found = findOnDesktop(role, name)) != nullptr; }, 10s);
        return found;
    }

    // Presses the recording's own "More" button, not another whose name only begins so (the
    // share button's "More ways to share").
    static bool pressMoreButton() {
        AtspiAccessible* more = findOnDesktopWhere([](AtspiAccessible* node) {
            if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_PUSH_BUTTON) return false;
            gchar* name = atspi_accessible_get_name(node, nullptr);
            const bool exact = name && std::string_view(name) == "More";
            g_free(name);
            return exact;
        });
        if (!more) return false;
        const bool pressed = pressAccessible(more);
        g_object_unref(more);
        return pressed;
    }

    // The open recording's More menu holds "Move to Trash".
    // It is the menu's last item: the keyboard picks it as a user does, once the menu's window
    // shows (menus are not on the accessibility bus). Only the windows of the application
    // count: the display is shared with the rest of the test session, whose notification
    // pop-ups come and go on it.
    bool chooseMoveToTrash(const BackgroundProcess& application) {
        const auto shownWindows = [this, &application] {
            const auto found = ChildProcess::run(
                "/usr/bin/xdotool",
                {"search", "--all", "--onlyvisible", "--pid", std::to_string(application.pid()), "--name", ""},
                environment, 5s);
            return std::count(found.output.begin(), found.output.end(), '\n');
        };
        const auto before = shownWindows();
        // A press that comes while the page that was just opened is still being put together
        // may open nothing: it is tried again.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            if (!waitFor([] { return pressMoreButton(); }, 10s)) return false;
            opened = waitFor([&] { return shownWindows() > before; }, 4s);
        }
        if (!opened) return false;
        std::this_thread::sleep_for(200ms); // the menu takes the keyboard as it shows
        Keyboard keyboard;
        keyboard.tap(XK_Up);
        keyboard.tap(XK_Return);
        return waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel") != nullptr; }, 10s);
    }

    // The names of an object's actions, as a screen reader lists them.
    static std::vector<std::string> actionNames(AtspiAccessible* object) {
        std::vector<std::string> names;
        AtspiAction* action = atspi_accessible_get_action_iface(object);
        if (!action) return names;
        GError* error = nullptr;
        const int count = atspi_action_get_n_actions(action, &error);
        for (int index = 0; index < count; ++index) {
            gchar* name = atspi_action_get_action_name(action, index, &error);
            names.emplace_back(name ? name : "");
            g_free(name);
        }
        g_clear_error(&error);
        g_object_unref(action);
        return names;
    }

    // Runs the action of that name; false when the object has none so named.
    static bool runAction(AtspiAccessible* object, const std::string& wanted) {
        const auto names = actionNames(object);
        const auto found = std::find(names.begin(), names.end(), wanted);
        if (found == names.end()) return false;
        AtspiAction* action = atspi_accessible_get_action_iface(object);
        GError* error = nullptr;
        const bool done = atspi_action_do_action(action, static_cast<int>(found - names.begin()), &error);
        g_clear_error(&error);
        g_object_unref(action);
        return done;
    }
};

TEST_F(RecordingsHomeEndToEnd, rowsAreNamedAndOpenAndTheTrashAlertCancelsOrMoves) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    add("2025-01-02 10.00.00", "Weekly sync", 1h);
    add("2025-01-01 09.00.00", "Budget call", 30h);

    std::optional<BackgroundProcess> running;
    ASSERT_NO_FATAL_FAILURE(showRecordingsWindow(running));
    BackgroundProcess& daemon = *running;

    AtspiAccessible* weekly = find(ATSPI_ROLE_LIST_ITEM, "Weekly sync");
    ASSERT_TRUE(weekly) << "the home's rows are named for assistive technologies\n" << daemon.error();
    AtspiAccessible* budget = find(ATSPI_ROLE_LIST_ITEM, "Budget call");
    EXPECT_TRUE(budget);
    if (budget) g_object_unref(budget);

    ASSERT_TRUE(pressAccessible(weekly)) << "a click opens the recording";
    g_object_unref(weekly);
    AtspiAccessible* opened = find(ATSPI_ROLE_PUSH_BUTTON, "More");
    ASSERT_TRUE(opened) << "the recording's detail shows\n" << daemon.error();
    g_object_unref(opened);

    // Cancel keeps the recording.
    ASSERT_TRUE(chooseMoveToTrash(daemon));
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel") != nullptr; }, 10s))
        << "the confirmation asks first";
    ASSERT_TRUE(pressButton("Cancel"));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(std::filesystem::exists(library().root / "2025-01-02 10.00.00"));

    // "Move to Trash" in the alert moves the folder into the desktop's Trash of the test home.
    ASSERT_TRUE(chooseMoveToTrash(daemon));
    AtspiAccessible* cancel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (cancel = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel")) != nullptr; }, 10s));
    // The alert's own "Move to Trash" is the button beside its Cancel.
    GError* error = nullptr;
    AtspiAccessible* buttons = atspi_accessible_get_parent(cancel, &error);
    ASSERT_TRUE(buttons);
    AtspiAccessible* move = findAccessible(ATSPI_ROLE_PUSH_BUTTON, "Move to Trash", buttons);
    ASSERT_TRUE(move);
    ASSERT_TRUE(pressAccessible(move));
    g_object_unref(move);
    g_object_unref(buttons);
    g_object_unref(cancel);
    const auto trash = folder / "home" / ".local" / "share" / "Trash" / "files";
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(library().root / "2025-01-02 10.00.00"); }, 10s));
    EXPECT_TRUE(std::filesystem::exists(trash / "2025-01-02 10.00.00")) << "in the freedesktop Trash";
    EXPECT_TRUE(std::filesystem::exists(library().root / "2025-01-01 09.00.00"));

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(RecordingsHomeEndToEnd, whileTasksArePickedAScreenReaderSelectsAndDeselectsEachTask) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    add("2025-01-02 10.00.00", "Weekly sync", 1h);
    std::ofstream(library().root / "2025-01-02 10.00.00" / "summary.md")
        << "We met.\n\n## Tasks\n\n- Write the release notes [0:04] <!-- owner: Ana -->\n- Book the room [0:07]\n";

    std::optional<BackgroundProcess> running;
    ASSERT_NO_FATAL_FAILURE(showRecordingsWindow(running));
    BackgroundProcess& daemon = *running;
    AtspiAccessible* weekly = find(ATSPI_ROLE_LIST_ITEM, "Weekly sync");
    ASSERT_TRUE(weekly) << daemon.error();
    ASSERT_TRUE(pressAccessible(weekly));
    g_object_unref(weekly);

    // The card's Select turns picking on; each task is then one button with Select.
    AtspiAccessible* select = nullptr;
    ASSERT_TRUE(waitFor([&] {
        select = findOnDesktopWhere([](AtspiAccessible* node) {
            if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_PUSH_BUTTON) return false;
            gchar* name = atspi_accessible_get_name(node, nullptr);
            const bool exact = name && std::string_view(name) == "Select";
            g_free(name);
            return exact;
        });
        return select != nullptr;
    }, 10s)) << "the task card's Select\n" << describeDesktop();
    ASSERT_TRUE(pressAccessible(select));
    g_object_unref(select);

    const std::string task = "Write the release notes, Owner: Ana";
    AtspiAccessible* row = nullptr;
    ASSERT_TRUE(waitFor([&] { return (row = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, task)) != nullptr; }, 10s))
        << "the task row is one button named by its words and caption\n" << describeDesktop();
    EXPECT_EQ(atspi_accessible_get_child_count(row, nullptr), 0) << "its parts combined";
    EXPECT_EQ(actionNames(row), std::vector<std::string>{"Select"});
    ASSERT_TRUE(runAction(row, "Select"));
    g_object_unref(row);

    // Picked, the row is rebuilt: selected, offering Deselect.
    const auto picked = [&](bool wanted) {
        return waitFor([&] {
            AtspiAccessible* found = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, task);
            if (!found) return false;
            AtspiStateSet* states = atspi_accessible_get_state_set(found);
            const bool selected = atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
            const auto names = actionNames(found);
            g_object_unref(states);
            g_object_unref(found);
            return selected == wanted && names == std::vector<std::string>{wanted ? "Deselect" : "Select"};
        }, 10s);
    };
    ASSERT_TRUE(picked(true)) << describeDesktop();
    // With the other task picked too (the last one unpicked ends picking), Deselect unpicks.
    row = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Book the room");
    ASSERT_TRUE(row);
    ASSERT_TRUE(runAction(row, "Select"));
    g_object_unref(row);
    ASSERT_TRUE(waitFor([] {
        AtspiAccessible* other = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Book the room");
        const bool offered = other && actionNames(other) == std::vector<std::string>{"Deselect"};
        if (other) g_object_unref(other);
        return offered;
    }, 10s));
    row = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, task);
    ASSERT_TRUE(row);
    ASSERT_TRUE(runAction(row, "Deselect"));
    g_object_unref(row);
    EXPECT_TRUE(picked(false));

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(RecordingsHomeEndToEnd, aScreenReaderPressesAnOwnRowsAddToTeam) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    add("2025-01-02 10.00.00", "Weekly sync", 1h);

    std::optional<BackgroundProcess> running;
    ASSERT_NO_FATAL_FAILURE(showRecordingsWindow(running));
    BackgroundProcess& daemon = *running;

    AtspiAccessible* add = find(ATSPI_ROLE_PUSH_BUTTON, "Add to Team");
    ASSERT_TRUE(add) << "the row's button is on the bus without a pointer over it\n" << describeDesktop();
    ASSERT_TRUE(pressAccessible(add));
    g_object_unref(add);
    // Without team storage, sharing asks for one first.
    AtspiAccessible* storage = find(ATSPI_ROLE_FRAME, "Team Storage");
    EXPECT_TRUE(storage) << "sharing without storage opens the Team Storage window\n" << describeDesktop();
    if (storage) g_object_unref(storage);
    EXPECT_TRUE(std::filesystem::exists(library().root / "2025-01-02 10.00.00")) << "the recording is not opened or moved";

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(RecordingsHomeEndToEnd, typedKeysSearchTheHomeAndReturnOrEscapeKeepTheRecording) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    add("2025-01-02 10.00.00", "Weekly sync", 1h);
    add("2025-01-01 09.00.00", "Budget call", 30h);

    std::optional<BackgroundProcess> running;
    ASSERT_NO_FATAL_FAILURE(showRecordingsWindow(running));
    BackgroundProcess& daemon = *running;
    AtspiAccessible* weekly = find(ATSPI_ROLE_LIST_ITEM, "Weekly sync");
    ASSERT_TRUE(weekly) << daemon.error();
    g_object_unref(weekly);

    Keyboard keyboard;
    keyboard.press(XK_Control_L);
    keyboard.tap(XK_f);
    keyboard.release(XK_Control_L);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_TEXT, "Search") != nullptr; }, 10s))
        << "Ctrl+F opens the search field";
    for (const unsigned long key : {XK_b, XK_u, XK_d}) keyboard.tap(key);
    EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Weekly sync") == nullptr; }, 10s))
        << "typed text filters the rows";
    AtspiAccessible* budget = findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Budget call");
    ASSERT_TRUE(budget);

    // The matching row opens; its move to the Trash is asked, and Return and Escape keep it.
    ASSERT_TRUE(pressAccessible(budget));
    g_object_unref(budget);
    for (const unsigned long key : {XK_Return, XK_Escape}) {
        SCOPED_TRACE(key == XK_Return ? "Return" : "Escape");
        ASSERT_TRUE(chooseMoveToTrash(daemon));
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel") != nullptr; }, 10s));
        std::this_thread::sleep_for(300ms);
        keyboard.tap(key);
        EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel") == nullptr; }, 10s))
            << "the key closes the alert";
        EXPECT_TRUE(std::filesystem::exists(library().root / "2025-01-01 09.00.00"));
    }
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(RecordingsHomeEndToEnd, aTeammatesSharedRecordingIsARowOfTheHomeAndOfTheTeamSpace) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    const std::vector<std::string> storage{"setup", "--endpoint", server.endpoint(), "--bucket", "team", "--access-key",
                                           S3rverProcess::accessKey, "--name"};
    auto setup = [&](const ChildProcess::Environment& on, const std::string& name) {
        auto arguments = storage;
        arguments.push_back(name);
        return teamCommand(on, arguments, std::string(S3rverProcess::secretKey) + "\n");
    };

    // A teammate, in a home of their own, shares a recording to the team's bucket.
    TemporaryFolder teammateFolder;
    const auto teammate = ChildProcess::homeIn(teammateFolder.path());
    RecordingLibrary theirs{teammateFolder / "home" / "Videos" / "Tovrin"};
    RecordingInfo shared = theirs.create(std::chrono::system_clock::now() - 2h, RecordingInfo::Kind::screen);
    shared.title = "Pricing questions";
    shared.duration = 95;
    theirs.save(shared);
    std::ofstream(theirs.file(shared.id, shared.videoFile)) << "not really a movie";
    const auto theirSetup = setup(teammate, "Ben Ode");
    ASSERT_EQ(theirSetup.exitCode, 0) << theirSetup.error;
    const auto uploaded = teamCommand(teammate, {"share", shared.id});
    ASSERT_EQ(uploaded.exitCode, 0) << uploaded.error << uploaded.output;

    // This computer's own recording stays unshared.
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    add("2025-01-02 10.00.00", "Weekly sync", 1h);
    const auto mySetup = setup(environment, "Ann Lee");
    ASSERT_EQ(mySetup.exitCode, 0) << mySetup.error;

    std::optional<BackgroundProcess> running;
    ASSERT_NO_FATAL_FAILURE(showRecordingsWindow(running));
    BackgroundProcess& daemon = *running;

    AtspiAccessible* row = find(ATSPI_ROLE_LIST_ITEM, "Pricing questions");
    ASSERT_TRUE(row) << "the home lists the teammate's recording among its own\n" << daemon.error();
    g_object_unref(row);
    AtspiAccessible* own = find(ATSPI_ROLE_LIST_ITEM, "Weekly sync");
    EXPECT_TRUE(own);
    if (own) g_object_unref(own);

    AtspiAccessible* place = find(ATSPI_ROLE_LIST_ITEM, "Team");
    ASSERT_TRUE(place) << "the sidebar's Team";
    ASSERT_TRUE(pressAccessible(place));
    g_object_unref(place);
    EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Weekly sync") == nullptr; }, 10s))
        << "the team space holds only what was shared";
    row = find(ATSPI_ROLE_LIST_ITEM, "Pricing questions");
    ASSERT_TRUE(row) << "the team space lists the shared recording\n" << daemon.error();
    g_object_unref(row);

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
