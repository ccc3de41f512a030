// The first-run window walked with the keyboard alone under a window manager, as a screen reader
// reports it: "Change" (heard as "Change spoken languages") puts the keyboard on the spoken
// languages, whose list is one Tab stop heard as check boxes by their languages and ticks; the
// arrows move its current row, Space ticks it or opens "More Languages", and Tab leaves the list
// for the next control however many languages it shows; "Done" gives the keyboard back to the
// button that opens the list again.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

// Presses `keys` until what has the keyboard is `wanted` (at most 40 times).
bool pressUntil(const std::string& keys, const std::function<bool(const Heard&)>& wanted) {
    for (int press = 0; press < 40; ++press) {
        if (const auto heard = focusedOnDesktop(); heard && wanted(*heard)) return true;
        typeKeys(keys);
    }
    const auto heard = focusedOnDesktop();
    return heard && wanted(*heard);
}

class OnboardingKeyboardEndToEnd : public TrayDaemonTest {};

TEST_F(OnboardingKeyboardEndToEnd, theSpokenLanguagesAreOneStopMovedByTheArrowsAndTickedBySpace) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    std::filesystem::create_directories(folder / "openbox");
    ScopedOpenbox openbox(folder / "openbox");
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    // A first start: the first-run window opens on its setup step (this build needs no account).
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Get Started") != nullptr; }, 20s))
        << describeDesktop();

    const auto is = [](const std::string& role, const std::string& name) {
        return [role, name](const Heard& heard) { return heard.role == role && heard.name == name; };
    };
    ASSERT_TRUE(pressUntil("Tab", is("push button", "Change spoken languages")))
        << "Tab reaches Change: " << said(focusedOnDesktop());
    typeKeys("space");
    const auto first = focusedOnDesktop();
    ASSERT_TRUE(first && first->role == "check box") << "after Change the keyboard is on the list's current row, not on "
                                                      << said(first) << "\n" << describeDesktop();
    EXPECT_FALSE(first->name.empty());

    // Down moves the current row to the next language; Space ticks or unticks it.
    typeKeys("Down");
    const auto second = focusedOnDesktop();
    ASSERT_TRUE(second && second->role == "check box" && second->name != first->name)
        << "Down moves the current row: " << said(second);
    typeKeys("space");
    ASSERT_TRUE(waitFor(
        [&] {
            const auto now = focusedOnDesktop();
            return now && now->name == second->name && now->checked != second->checked;
        },
        5s))
        << "Space toggles " << second->name << ": " << said(focusedOnDesktop());

    // End reaches the group, Space opens it, and Down goes into its languages.
    typeKeys("End");
    ASSERT_TRUE(waitFor([&] { return is("push button", "More Languages")(focusedOnDesktop().value_or(Heard{})); }, 5s))
        << "End goes to More Languages: " << said(focusedOnDesktop());
    typeKeys("space");
    ASSERT_TRUE(waitFor(
        [] {
            const auto now = focusedOnDesktop();
            return now && now->name == "More Languages" && now->expanded;
        },
        5s))
        << "Space opens the group, which keeps the keyboard: " << said(focusedOnDesktop());
    typeKeys("Down");
    const auto inTheGroup = focusedOnDesktop();
    ASSERT_TRUE(inTheGroup && inTheGroup->role == "check box") << said(inTheGroup);

    // With every language shown the list is still one stop: Tab leaves it for the next control,
    // and the window's whole round comes back to the same row in a few presses.
    std::vector<Heard> round;
    for (int press = 0; press < 40; ++press) {
        typeKeys("Tab");
        const auto heard = focusedOnDesktop();
        if (!heard) continue;
        round.push_back(*heard);
        if (heard->role == "check box" && heard->name == inTheGroup->name) break;
    }
    std::string listing;
    for (const auto& heard : round) listing += "  " + said(heard) + "\n";
    ASSERT_FALSE(round.empty());
    EXPECT_EQ(round.front().name, "Open at login") << "Tab leaves the list for the next control; the round:\n" << listing;
    EXPECT_EQ(round.back().name, inTheGroup->name) << "the round comes back to the list's current row:\n" << listing;
    EXPECT_LE(round.size(), 12u) << "a round of the window takes a few stops, not one per language:\n" << listing;

    // Done closes the list and gives the keyboard to the button that opens it again.
    ASSERT_TRUE(pressUntil("shift+Tab", is("push button", "Done choosing spoken languages")))
        << said(focusedOnDesktop());
    typeKeys("space");
    EXPECT_TRUE(
        waitFor([&] { return is("push button", "Change spoken languages")(focusedOnDesktop().value_or(Heard{})); }, 5s))
        << "after Done the keyboard is on Change, not on " << said(focusedOnDesktop());

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
