// The recordings window's menu bar under a window manager, used with keys and a click as a
// person does and heard as a screen reader hears it: however a menu of the bar opens (F10,
// Right along the bar, a click on its entry), one thing alone says it holds the keyboard: the
// open menu's current entry, or the menu itself while none is current. Never the bar's entry
// beside it, nor the control the keyboard was on. Escape from a menu leaves the keyboard on
// the bar's entry alone; Escape from the bar gives it back to that control.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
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

// The program's recordings window open under openbox, with the keyboard on the sidebar's Home.
class MenuBarKeyboardEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
        std::filesystem::create_directories(folder / "openbox");
        openbox.emplace(folder / "openbox");
        if (const auto& missing = openbox->missing()) GTEST_SKIP() << *missing;

        const auto settings = folder / "home" / ".config" / "tovrin" / "settings.json";
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << R"({"onboarding": {"completed": true}})";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                     environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s))
            << describeDesktop();
        for (int press = 0; press < 40 && focusedOnDesktop() != std::optional<Heard>(home); ++press)
            typeKeys("Tab");
        ASSERT_EQ(everyFocused(), std::vector<Heard>{home}) << saidEach(everyFocused());
    }

    void TearDown() override {
        if (!daemon) return;
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    }

    // The bar's entry at `index`, as a new reference, or null.
    static AtspiAccessible* entry(int index) {
        AtspiAccessible* bar = findOnDesktop(ATSPI_ROLE_MENU_BAR, "");
        if (!bar) return nullptr;
        AtspiAccessible* found = atspi_accessible_get_child_at_index(bar, index, nullptr);
        g_object_unref(bar);
        return found;
    }

    // How the bar's entry at `index` is heard, and its menu, and that menu's first entry.
    struct BarMenu {
        Heard entry;
        Heard menu;
        Heard first;
    };
    static std::optional<BarMenu> barMenu(int index) {
        AtspiAccessible* opening = entry(index);
        if (!opening) return std::nullopt;
        AtspiAccessible* menu = atspi_accessible_get_child_at_index(opening, 0, nullptr);
        AtspiAccessible* first = menu ? atspi_accessible_get_child_at_index(menu, 0, nullptr) : nullptr;
        std::optional<BarMenu> heard;
        if (first) heard = BarMenu{heardAs(opening), heardAs(menu), heardAs(first)};
        for (AtspiAccessible* each : {opening, menu, first})
            if (each) g_object_unref(each);
        return heard;
    }

    // Whether the objects that say they hold the keyboard come to be `expected` alone.
    static bool settlesOn(const std::vector<Heard>& expected) {
        return waitFor([&] { return everyFocused() == expected; }, 5s);
    }

    // Clicks the middle of the bar's entry at `index` through XTest, as a mouse does.
    static bool click(int index) {
        AtspiAccessible* opening = entry(index);
        AtspiComponent* component = opening ? atspi_accessible_get_component_iface(opening) : nullptr;
        AtspiRect* box = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
        if (component) g_object_unref(component);
        if (opening) g_object_unref(opening);
        if (!box) return false;
        const std::string x = std::to_string(box->x + box->width / 2), y = std::to_string(box->y + box->height / 2);
        g_free(box);
        return ChildProcess::run("/usr/bin/xdotool", {"mousemove", "--sync", x, y, "click", "1"}, {}, 5s).exitCode == 0;
    }

    const Heard home{"list item", "Home"};
    std::optional<ScopedOpenbox> openbox;
    std::unique_ptr<BackgroundProcess> daemon;
};

TEST_F(MenuBarKeyboardEndToEnd, theOpenMenuAloneHoldsTheKeyboardAndEscapeGivesItBack) {
    const auto first = barMenu(0), second = barMenu(1);
    ASSERT_TRUE(first && second) << "the bar's first two entries with their menus\n" << describeDesktop();

    struct Step {
        const char* what;
        const char* keys; // none: a click on the second entry
        Heard holder;
    };
    const Step steps[] = {
        {"F10 opens the first menu with its first entry current", "F10", first->first},
        {"Right goes to the next menu, its first entry current", "Right", second->first},
        {"Escape closes the menu and leaves the keyboard on the bar's entry", "Escape", second->entry},
        {"Escape leaves the bar for the control the keyboard was on", "Escape", home},
        {"a click opens the menu, which holds the keyboard with no entry current", nullptr, second->menu},
        {"Down makes its first entry current", "Down", second->first},
        {"Escape closes the clicked menu, the keyboard on the bar's entry", "Escape", second->entry},
        {"Escape leaves the bar again", "Escape", home},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.keys)
            typeKeys(step.keys);
        else
            ASSERT_TRUE(click(1));
        EXPECT_TRUE(settlesOn({step.holder}))
            << "wanted " << said(step.holder) << " alone; these say they hold the keyboard:\n"
            << saidEach(everyFocused());
    }
}

} // namespace
} // namespace tovrin
