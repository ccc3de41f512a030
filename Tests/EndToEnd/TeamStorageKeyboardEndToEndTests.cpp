// The Team Storage window used by keyboard alone from the recordings window, as a screen reader
// follows it: a save that cannot write the settings is told to the reader as its line shows,
// with the keyboard left where it was, and a save that works closes the window and gives the
// keyboard back to the control that opened it, or to what took its place on a page made again.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/FolderInTheWay.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

// The objects that a screen reader was told are showing now, as it hears them, in the order
// the bus sent them.
class ShowingEvents {
public:
    ShowingEvents() {
        atspi_init();
        m_listener = atspi_event_listener_new(&ShowingEvents::heard, this, nullptr);
        atspi_event_listener_register(m_listener, "object:state-changed:showing", nullptr);
    }
    ~ShowingEvents() {
        atspi_event_listener_deregister(m_listener, "object:state-changed:showing", nullptr);
        g_object_unref(m_listener);
    }
    ShowingEvents(const ShowingEvents&) = delete;
    ShowingEvents& operator=(const ShowingEvents&) = delete;

    // Whether a `role` whose name starts with `name` was heard within `limit`.
    bool heard(const std::string& role, const std::string& name, std::chrono::milliseconds limit) {
        return waitFor(
            [&] {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                for (const Heard& each : m_heard)
                    if (each.role == role && each.name.starts_with(name)) return true;
                return false;
            },
            limit);
    }

    std::string listed() const {
        std::string all;
        for (const Heard& each : m_heard) all += "  " + said(each) + "\n";
        return all.empty() ? "  (nothing)\n" : all;
    }

private:
    static void heard(AtspiEvent* event, void* self) {
        if (event->detail1 == 1 && event->source)
            static_cast<ShowingEvents*>(self)->m_heard.push_back(heardAs(event->source));
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    AtspiEventListener* m_listener = nullptr;
    std::vector<Heard> m_heard;
};

// Whether a `role` whose name starts with `name` shows on the desktop now (a window that closed stays on the
// bus, no longer showing).
bool showing(AtspiRole role, const std::string& name) {
    AtspiAccessible* found = findOnDesktopWhere([&](AtspiAccessible* node) {
        return atspi_accessible_get_role(node, nullptr) == role &&
               takeText(atspi_accessible_get_name(node, nullptr)).starts_with(name) && hasState(node, ATSPI_STATE_SHOWING);
    });
    if (found) g_object_unref(found);
    return found != nullptr;
}

class TeamStorageKeyboardEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
        if (!std::getenv("TOVRIN_TEST_KEYRING")) GTEST_SKIP() << "needs the Secret Service keyring of scripts/test-env";
        std::filesystem::create_directories(folder / "openbox");
        openbox.emplace(folder / "openbox");
        if (const auto& missing = openbox->missing()) GTEST_SKIP() << *missing;
    }

    std::filesystem::path settingsFile() const { return folder / "home" / ".config" / "tovrin" / "settings.json"; }

    // Presses `keys` until the keyboard is on `wanted` (at most 40 times).
    static bool until(const std::string& keys, const Heard& wanted) {
        for (int press = 0; press < 40; ++press) {
            if (focusedOnDesktop() == wanted) return true;
            typeKeys(keys);
        }
        return false;
    }

    static void type(const std::string& typed) {
        ChildProcess::run("/usr/bin/xdotool", {"type", "--delay", "40", typed}, {}, 10s);
        std::this_thread::sleep_for(200ms);
    }

    // The daemon with one recording of its own, its recordings window open on the home.
    void start() {
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << R"({"onboarding": {"completed": true}})";
        RecordingInfo info;
        info.id = "2025-01-02 10.00.00";
        info.title = "Weekly sync";
        info.createdAt = std::chrono::system_clock::now() - 1h;
        info.duration = 65;
        info.hasMicrophone = true;
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
        std::filesystem::create_directories(library.root / info.id);
        library.save(info);
        daemon.emplace(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s))
            << describeDesktop();
    }

    void stop() {
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    }

    // Tab from field to field of the open Team Storage window, typing a bucket that does not
    // answer.
    static void fillTheForm() {
        const std::pair<const char*, const char*> fields[] = {{"Server", "https://127.0.0.1:9"},
                                                              {"Bucket", "team-space"},
                                                              {"Access key", "AK-keyboard"},
                                                              {"Secret key", "SK-keyboard"},
                                                              {"Your name on the team", "Ana"}};
        for (const auto& [label, value] : fields) {
            SCOPED_TRACE(label);
            const Heard field{std::string(label) == "Secret key" ? "password text" : "text", label};
            ASSERT_TRUE(until("Tab", field)) << "the keyboard is on " << said(focusedOnDesktop());
            type(value);
        }
    }

    std::optional<ScopedOpenbox> openbox;
    std::optional<BackgroundProcess> daemon;
};

TEST_F(TeamStorageKeyboardEndToEnd, aFailedSaveIsHeardAndASaveGivesTheKeyboardBackToWhatOpenedTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The home's row, then its Add to Team, which asks for storage first.
    const auto onRow = [] {
        const Heard stop = focusedOnDesktop().value_or(Heard{});
        return stop.role == "list item" && stop.name.find("Weekly sync") != std::string::npos;
    };
    for (int press = 0; press < 40 && !onRow(); ++press) typeKeys("Tab");
    ASSERT_TRUE(onRow()) << "the keyboard is on " << said(focusedOnDesktop()) << "\n" << describeDesktop();
    typeKeys("Tab");
    const Heard opener{"push button", "Add to Team: Weekly sync"};
    ASSERT_EQ(focusedOnDesktop(), opener) << describeDesktop();
    typeKeys("space");
    ASSERT_TRUE(waitFor([] { return showing(ATSPI_ROLE_FRAME, "Team Storage"); }, 10s))
        << describeDesktop();
    ASSERT_NO_FATAL_FAILURE(fillTheForm());
    // A test of the bucket, which does not answer, shows its line first; then the settings
    // cannot be written: the reader hears why as that line takes the place of the test's, and
    // the keyboard stays in the field.
    ASSERT_TRUE(pressButton("Test"));
    ASSERT_TRUE(waitFor([] { return showing(ATSPI_ROLE_NOTIFICATION, ""); }, 20s)) << describeDesktop();
    putFolderInTheWay(settingsFile());
    ShowingEvents told;
    typeKeys("Return");
    EXPECT_TRUE(told.heard("notification", "Couldn’t save the settings: ", 10s))
        << "a screen reader was told of:\n" << told.listed() << describeDesktop();
    EXPECT_TRUE(showing(ATSPI_ROLE_FRAME, "Team Storage")) << "the window stays open with why";
    EXPECT_EQ(focusedOnDesktop(), (Heard{"text", "Your name on the team"}));

    // Once they can be, Save closes the window and the keyboard is back where it came from.
    std::filesystem::remove_all(settingsFile());
    typeKeys("Return");

    EXPECT_TRUE(waitFor([] { return !showing(ATSPI_ROLE_FRAME, "Team Storage"); }, 10s))
        << describeDesktop() << daemon->error();
    EXPECT_TRUE(waitFor([&] { return focusedOnDesktop() == opener; }, 5s))
        << "after Save the keyboard is on " << said(focusedOnDesktop());

    stop();
}

// From the Team page's own button: the save makes the page again without that button, and
// again once the listing of the new bucket has failed. The keyboard goes to what took the
// button's place: the page's entry in the sidebar while the page has no control of its own,
// then its Try Again; never on to the Ask field after the page.
TEST_F(TeamStorageKeyboardEndToEnd, aSaveFromTheTeamPageGivesTheKeyboardToWhatTookTheButtonsPlace) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto inSidebar = [] {
        const Heard stop = focusedOnDesktop().value_or(Heard{});
        return stop.role == "list item" && (stop.name == "Home" || stop.name == "Team");
    };
    for (int press = 0; press < 40 && !inSidebar(); ++press) typeKeys("Tab");
    ASSERT_TRUE(inSidebar()) << "the keyboard is on " << said(focusedOnDesktop()) << "\n" << describeDesktop();
    const Heard teamEntry{"list item", "Team"};
    ASSERT_TRUE(until("Down", teamEntry)) << "the keyboard is on " << said(focusedOnDesktop());
    typeKeys("Return");
    const Heard opener{"push button", "Connect Team Storage\u2026"};
    ASSERT_TRUE(until("Tab", opener)) << "the keyboard is on " << said(focusedOnDesktop()) << "\n" << describeDesktop();
    typeKeys("space");
    ASSERT_TRUE(waitFor([] { return showing(ATSPI_ROLE_FRAME, "Team Storage"); }, 10s)) << describeDesktop();
    ASSERT_NO_FATAL_FAILURE(fillTheForm());
    typeKeys("Return");

    ASSERT_TRUE(waitFor([] { return !showing(ATSPI_ROLE_FRAME, "Team Storage"); }, 10s))
        << describeDesktop() << daemon->error();
    const Heard tryAgain{"push button", "Try Again"};
    const auto tookItsPlace = [&] {
        const auto stop = focusedOnDesktop();
        return stop == teamEntry || stop == tryAgain;
    };
    EXPECT_TRUE(waitFor(tookItsPlace, 5s)) << "after Save the keyboard is on " << said(focusedOnDesktop()) << "\n"
                                           << describeDesktop();
    // The listing of a bucket that does not answer fails, and the page shows why.
    ASSERT_TRUE(waitFor([] { return showing(ATSPI_ROLE_PUSH_BUTTON, "Try Again"); }, 30s)) << describeDesktop();
    EXPECT_TRUE(waitFor([&] { return focusedOnDesktop() == tryAgain; }, 5s))
        << "once the listing failed the keyboard is on " << said(focusedOnDesktop());

    // Try Again makes the page again, and the keyboard stays on it.
    typeKeys("space");
    EXPECT_TRUE(waitFor([] { return showing(ATSPI_ROLE_PUSH_BUTTON, "Try Again"); }, 30s)) << describeDesktop();
    EXPECT_TRUE(waitFor([&] { return focusedOnDesktop() == tryAgain; }, 5s))
        << "after Try Again the keyboard is on " << said(focusedOnDesktop());

    stop();
}

} // namespace
} // namespace tovrin
