// The recordings window's popovers used with the keyboard alone under a window manager, as a
// screen reader reports them: the task popover of the home's task rows and the account popover
// of the sidebar take the keyboard when they open (Tab goes round their own controls, the
// arrows move through them), every control in them is named and has a control's role, both
// lie inside the window below its title bar, and Escape gives the keyboard back to the button
// that opened them. Their menus, opened and walked with the keyboard, show the current item
// as clearly in the dark appearance as in the light one, and a submenu opened with Right wears
// no focus ring round its whole window. The window picker, when it is the first window a user
// opens (from the tray), wears the keyboard's ring on the button Tab reaches, and in it one thing
// at a time says it holds the keyboard: the button, or the list's current choice.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/FakeSettingsPortal.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

// The home's first task row's button that opens its popover, named with its task.
const char* const evidenceButton = "Show the task’s evidence: Ship the export with the zip";

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(const Box& inner) const {
        return inner.x >= x && inner.y >= y && inner.x + inner.width <= x + width && inner.y + inner.height <= y + height;
    }
};

std::string text(const Box& box) {
    return std::to_string(box.width) + "x" + std::to_string(box.height) + " at " + std::to_string(box.x) + "," +
           std::to_string(box.y);
}

std::optional<Box> extentsOf(AtspiAccessible* node) {
    AtspiComponent* component = atspi_accessible_get_component_iface(node);
    if (!component) return std::nullopt;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!rect) return std::nullopt;
    const Box box{rect->x, rect->y, rect->width, rect->height};
    g_free(rect);
    return box;
}

// What has the keyboard, as a screen reader hears it.
struct Stop {
    std::string role;
    std::string name;
    Box box;
    bool operator==(const Stop& other) const { return role == other.role && name == other.name; }
};

std::optional<Stop> focused() {
    AtspiAccessible* found = findOnDesktopWhere([](AtspiAccessible* node) { return hasState(node, ATSPI_STATE_FOCUSED); });
    if (!found) return std::nullopt;
    Stop stop{takeText(atspi_accessible_get_role_name(found, nullptr)), takeText(atspi_accessible_get_name(found, nullptr)),
              extentsOf(found).value_or(Box{})};
    g_object_unref(found);
    return stop;
}

std::string said(const std::optional<Stop>& stop) {
    return stop ? stop->role + " '" + stop->name + "'" : std::string("(nothing focused)");
}

// Presses Tab until the focus stands on a control with that role and name; false after 60.
bool tabTo(const std::string& role, const std::string& name) {
    for (int step = 0; step < 60; ++step) {
        const auto here = focused();
        if (here && here->role == role && here->name == name) return true;
        typeKeys("Tab");
    }
    return false;
}

// Tab round the popover once from where the focus is: each stop, the first one again ends it.
std::vector<Stop> tabRound() {
    std::vector<Stop> stops;
    if (const auto first = focused()) stops.push_back(*first);
    for (int step = 0; step < 20; ++step) {
        typeKeys("Tab");
        const auto here = focused();
        if (!here) {
            stops.push_back({"(nothing focused)", "", {}});
            break;
        }
        if (!stops.empty() && *here == stops.front()) break;
        stops.push_back(*here);
    }
    return stops;
}

std::string listed(const std::vector<Stop>& stops) {
    std::string all;
    for (const auto& stop : stops) all += "  " + stop.role + " '" + stop.name + "' " + text(stop.box) + "\n";
    return all;
}

bool holds(const std::vector<Stop>& stops, const std::string& role, const std::string& name) {
    return std::any_of(stops.begin(), stops.end(), [&](const Stop& stop) { return stop.role == role && stop.name == name; });
}

// The window that holds the control named so, on the screen as the screen reader reports it:
// its own area, under the title bar the window manager draws.
std::optional<Box> windowHolding(const std::string& name) {
    AtspiAccessible* node = findOnDesktopWhere([&](AtspiAccessible* each) {
        return atspi_accessible_get_role(each, nullptr) == ATSPI_ROLE_PUSH_BUTTON &&
               takeText(atspi_accessible_get_name(each, nullptr)) == name;
    });
    // Up to the object just under the application: the window.
    while (node) {
        AtspiAccessible* parent = atspi_accessible_get_parent(node, nullptr);
        if (!parent || atspi_accessible_get_role(parent, nullptr) == ATSPI_ROLE_APPLICATION) {
            if (parent) g_object_unref(parent);
            break;
        }
        g_object_unref(node);
        node = parent;
    }
    if (!node) return std::nullopt;
    const auto box = extentsOf(node);
    g_object_unref(node);
    return box;
}

// A window's picture as the X server holds it: 0xRRGGBB a pixel, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Picture> pictureOf(std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::optional<Picture> picture;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                      geometry->height, ~0u),
            nullptr);
        // A depth of 24 or 32 comes as four bytes a pixel, blue first.
        if (image && xcb_get_image_data_length(image) >= geometry->width * geometry->height * 4) {
            picture.emplace();
            picture->width = geometry->width;
            picture->height = geometry->height;
            const std::uint8_t* data = xcb_get_image_data(image);
            for (int index = 0; index < picture->width * picture->height; ++index)
                picture->pixels.push_back(std::uint32_t(data[index * 4 + 2]) << 16 | std::uint32_t(data[index * 4 + 1]) << 8 |
                                          data[index * 4]);
        }
        std::free(image);
        std::free(geometry);
    }
    xcb_disconnect(connection);
    return picture;
}

// The program's windows on the screen, in the order the server lists them.
std::vector<std::uint32_t> shownWindows(pid_t pid) {
    const auto found = ChildProcess::run("/usr/bin/xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                                                              "--name", ""}, {}, 5s);
    std::vector<std::uint32_t> windows;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) windows.push_back(static_cast<std::uint32_t>(std::stoul(line)));
    return windows;
}

double luminance(std::uint32_t colour) {
    const auto channel = [](std::uint32_t value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour >> 16 & 0xFF) + 0.7152 * channel(colour >> 8 & 0xFF) + 0.0722 * channel(colour & 0xFF);
}

double contrast(std::uint32_t one, std::uint32_t other) {
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// A menu's ground and its current item's fill: the two colours that cover most of it.
std::pair<std::uint32_t, std::uint32_t> groundAndHighlight(const Picture& menu) {
    std::map<std::uint32_t, int> counts;
    for (const std::uint32_t pixel : menu.pixels) ++counts[pixel];
    std::vector<std::pair<int, std::uint32_t>> ranked;
    for (const auto& [colour, count] : counts) ranked.emplace_back(count, colour);
    std::sort(ranked.rbegin(), ranked.rend());
    if (ranked.size() < 2) return {ranked.empty() ? 0 : ranked[0].second, 0};
    return {ranked[0].second, ranked[1].second};
}

bool near(std::uint32_t colour, std::uint32_t wanted, int tolerance) {
    for (const int shift : {16, 8, 0})
        if (std::abs(int(colour >> shift & 0xFF) - int(wanted >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// The pixels of the accent's colour along a window's edge, where a ring round it would be.
int ringPixels(const Picture& window, std::uint32_t accent) {
    int count = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const bool edge = x < 3 || y < 3 || x >= window.width - 3 || y >= window.height - 3;
            if (edge && near(window.at(x, y), accent, 40)) ++count;
        }
    return count;
}

class PopoverKeyboard : public OpenedRecordingTest {
protected:
    void SetUp() override {
        OpenedRecordingTest::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        std::filesystem::create_directories(folder / "openbox");
        m_openbox.emplace(folder / "openbox");
        if (const auto& missing = m_openbox->missing()) GTEST_SKIP() << *missing;
        // A screen recording whose task has a moment, so its popover offers the card and its
        // saves as well as the send buttons.
        ASSERT_NO_FATAL_FAILURE(saveReview("We went through the export.\n\n## Tasks\n\n- [0:42] Ship the export with the zip\n",
                                           "**[0:40]** **Ana:** The export ships Friday, with the zip.\n"));
    }

    std::unique_ptr<BackgroundProcess> showHome() {
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        if (!daemon->waitForError("· ^C to quit")) {
            ADD_FAILURE() << daemon->error();
            return nullptr;
        }
        const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
        EXPECT_EQ(shown.exitCode, 0) << shown.error;
        return daemon;
    }

    // Opens the popover from its button with Return, walks it and closes it with Escape.
    void walkPopover(const Stop& opener, const std::vector<std::string>& controls) {
        ASSERT_TRUE(tabTo(opener.role, opener.name)) << "Tab reaches " << said(opener) << "\n" << describeDesktop();
        typeKeys("Return");
        const auto first = focused();
        ASSERT_TRUE(first && !(*first == opener)) << "the keyboard goes into the popover as it opens; it is on "
                                                  << said(first);
        const auto stops = tabRound();
        for (const auto& control : controls)
            EXPECT_TRUE(holds(stops, "push button", control)) << "Tab reaches '" << control << "'; reached:\n" << listed(stops);
        for (const auto& stop : stops) {
            EXPECT_FALSE(stop.name.empty()) << "a control without a name: " << stop.role << " " << text(stop.box);
            EXPECT_NE(stop.role, "filler") << stop.name;
            EXPECT_NE(stop.role, "label") << stop.name;
            EXPECT_NE(stop.name, opener.name) << "Tab stays in the popover; reached:\n" << listed(stops);
        }

        // Inside the window, clear of its title bar, every control whole.
        const auto window = windowHolding(opener.name);
        ASSERT_TRUE(window) << describeDesktop();
        for (const auto& stop : stops)
            EXPECT_TRUE(window->holds(stop.box)) << stop.name << " at " << text(stop.box) << " lies outside the window at "
                                                 << text(*window);

        // The arrows go through the same controls.
        const auto before = focused();
        typeKeys("Down");
        const auto after = focused();
        EXPECT_TRUE(after && before && !(*after == *before)) << "Down moves from " << said(before) << "; it is on "
                                                             << said(after);
        EXPECT_TRUE(after && holds(stops, after->role, after->name)) << "Down stays in the popover: " << said(after);
        typeKeys("Up");
        EXPECT_EQ(said(focused()), said(before)) << "Up goes back";

        typeKeys("Escape");
        EXPECT_TRUE(waitFor([&] {
            const auto back = focused();
            return back && *back == opener;
        }, 3s)) << "Escape gives the keyboard back to " << said(opener) << "; it is on " << said(focused());
    }

    std::optional<ScopedOpenbox> m_openbox;
};

TEST_F(PopoverKeyboard, theTaskPopoverTakesTheKeyboardAndGivesItBackToItsButton) {
    const auto daemon = showHome();
    ASSERT_TRUE(daemon);
    ASSERT_TRUE(waitFor([] {
        AtspiAccessible* button = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, evidenceButton);
        if (button) g_object_unref(button);
        return button != nullptr;
    }, 15s)) << describeDesktop();
    walkPopover({"push button", evidenceButton, {}}, {"Copy Image", "Export", "Copy for Email", "More ways to send"});
    stop(*daemon);
}

TEST_F(PopoverKeyboard, theAccountPopoverTakesTheKeyboardAndGivesItBackToItsButton) {
    const auto daemon = showHome();
    ASSERT_TRUE(daemon);
    std::string account;
    ASSERT_TRUE(waitFor([&] {
        AtspiAccessible* button = findOnDesktopWhere([](AtspiAccessible* node) {
            return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON &&
                   takeText(atspi_accessible_get_description(node, nullptr)) == "Account and team";
        });
        if (!button) return false;
        account = takeText(atspi_accessible_get_name(button, nullptr));
        g_object_unref(button);
        return true;
    }, 15s)) << describeDesktop();
    walkPopover({"push button", account, {}}, {"Tovrin Account…", "Settings…"});

    // A row run from the keyboard closes the popover and hands the keyboard back as well.
    ASSERT_TRUE(tabTo("push button", account));
    typeKeys("Return");
    ASSERT_TRUE(tabTo("push button", "Tovrin Account…")) << said(focused());
    typeKeys("Return");
    EXPECT_TRUE(waitFor([] {
        AtspiAccessible* settings = findOnDesktop(ATSPI_ROLE_FRAME, "Settings");
        if (settings) g_object_unref(settings);
        return settings != nullptr;
    }, 10s)) << describeDesktop();
    stop(*daemon);
}

// The send menu of a task's popover walked with the keyboard, in both appearances: Down makes an
// item current, Right opens a submenu.
class PopoverMenus : public PopoverKeyboard, public ::testing::WithParamInterface<const char*> {};

TEST_P(PopoverMenus, theCurrentItemShowsClearlyAndASubmenuWearsNoRing) {
    const bool dark = std::string(GetParam()) == "dark";
    // The desktop's settings portal: 1 prefers dark, 2 light.
    FakeSettingsPortal portal(dark ? 1 : 2);
    ASSERT_TRUE(portal.isServing());
    const auto daemon = showHome();
    ASSERT_TRUE(daemon);
    ASSERT_TRUE(waitFor([] {
        AtspiAccessible* button = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, evidenceButton);
        if (button) g_object_unref(button);
        return button != nullptr;
    }, 15s)) << describeDesktop();
    ASSERT_TRUE(tabTo("push button", evidenceButton));
    typeKeys("Return");
    ASSERT_TRUE(tabTo("push button", "More ways to send")) << said(focused());
    const auto before = shownWindows(daemon->pid());
    typeKeys("Return");
    std::vector<std::uint32_t> menus;
    ASSERT_TRUE(waitFor([&] {
        menus.clear();
        for (const auto window : shownWindows(daemon->pid()))
            if (std::find(before.begin(), before.end(), window) == before.end()) menus.push_back(window);
        return menus.size() == 1;
    }, 5s)) << "Return on Send opens its menu";
    typeKeys("Down");

    const auto menu = pictureOf(menus.front());
    ASSERT_TRUE(menu);
    const auto [ground, highlight] = groundAndHighlight(*menu);
    EXPECT_GE(contrast(ground, highlight), 1.25)
        << std::hex << "the current item's fill #" << highlight << " on the menu's #" << ground << " hardly shows";

    // Down until Right opens a submenu.
    std::optional<std::uint32_t> submenu;
    for (int step = 0; step < 15 && !submenu; ++step) {
        typeKeys("Right");
        for (const auto window : shownWindows(daemon->pid()))
            if (window != menus.front() && std::find(before.begin(), before.end(), window) == before.end()) submenu = window;
        if (!submenu) typeKeys("Down");
    }
    ASSERT_TRUE(submenu) << "no item of the send menu opens a submenu with Right";
    std::this_thread::sleep_for(300ms);
    // Neither the menu nor its submenu wears the keyboard's ring round its window: the current
    // item alone shows where the keyboard is.
    const std::uint32_t accent = dark ? 0xF0735E : 0xB93A28;
    for (const auto window : {menus.front(), *submenu}) {
        const auto opened = pictureOf(window);
        ASSERT_TRUE(opened);
        EXPECT_EQ(ringPixels(*opened, accent), 0)
            << "a focus ring round the " << (window == *submenu ? "submenu" : "menu") << "'s window";
    }
    typeKeys("Escape");
    typeKeys("Escape");
    stop(*daemon);
}

INSTANTIATE_TEST_SUITE_P(Appearances, PopoverMenus, ::testing::Values("light", "dark"),
                         [](const auto& each) { return std::string(each.param); });

// The tray application with the window picker open, as a link from outside opens it: the
// alert that asks first is answered, and the picker is the window in front.
class WindowPickerTest : public TrayDaemonTest {
protected:
    std::unique_ptr<BackgroundProcess> openThePickerByALink() {
        std::filesystem::create_directories(folder / "home/.config/tovrin");
        std::ofstream(folder / "home/.config/tovrin/settings.json") << R"({"onboarding": {"completed": true}})";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        EXPECT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/pick"}, environment, 20s);
        EXPECT_EQ(sent.exitCode, 0) << sent.error;
        EXPECT_TRUE(waitFor([] { return pressButton("Start Recording"); }, 15s)) << describeDesktop();
        EXPECT_TRUE(waitFor(
            [] {
                AtspiAccessible* picker = findOnDesktop(ATSPI_ROLE_DIALOG, "Choose What to Record");
                if (picker) g_object_unref(picker);
                return picker != nullptr;
            },
            15s))
            << describeDesktop();
        ChildProcess::run("/usr/bin/xdotool",
                          {"search", "--onlyvisible", "--name", "^Choose What to Record$", "windowactivate"}, {}, 5s);
        std::this_thread::sleep_for(500ms);
        return daemon;
    }
};

class FirstWindowRing : public WindowPickerTest {};

// The picker is the first window of this run (no recordings, settings or first-run window came
// before it): Tab to its Cancel, and the button wears the ring in the accent's colour.
TEST_F(FirstWindowRing, theWindowPickerOpenedBeforeAnyOtherWindowShowsTheKeyboardsRing) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    std::filesystem::create_directories(folder / "openbox");
    ScopedOpenbox openbox(folder / "openbox");
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    FakeSettingsPortal portal(2); // light
    ASSERT_TRUE(portal.isServing());
    const auto daemon = openThePickerByALink();
    if (HasFailure()) return;
    AtspiAccessible* cancel = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel");
    ASSERT_TRUE(cancel) << describeDesktop();
    for (int step = 0; step < 6 && !hasState(cancel, ATSPI_STATE_FOCUSED); ++step) typeKeys("Tab");
    ASSERT_TRUE(hasState(cancel, ATSPI_STATE_FOCUSED)) << "Tab reaches Cancel";
    std::this_thread::sleep_for(500ms);
    const auto box = extentsOf(cancel);
    g_object_unref(cancel);
    ASSERT_TRUE(box);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_disconnect(connection);
    const auto screen = pictureOf(root);
    ASSERT_TRUE(screen);
    int ring = 0;
    for (int y = std::max(box->y, 0); y < std::min(box->y + box->height, screen->height); ++y)
        for (int x = std::max(box->x, 0); x < std::min(box->x + box->width, screen->width); ++x)
            if (near(screen->at(x, y), 0xB93A28, 40)) ++ring;
    EXPECT_GE(ring, 40) << "Cancel at " << text(*box) << " holds the keyboard but wears no ring";
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

// A window of another program on the screen, so that the picker lists more than the display.
class OtherWindow {
public:
    OtherWindow() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string title = "Shopping list";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        const char wmClass[] = "notes\0Notes";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof(wmClass), wmClass);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~OtherWindow() {
        xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
};

class WindowPickerList : public WindowPickerTest {};

// One object at a time says it holds the keyboard: Cancel alone once Tab has reached it (the
// list's current row is still chosen, but no longer the keyboard's), and the current row, heard
// as a list item by its name, once Tab is back in the list; Down gives the keyboard to the next.
TEST_F(WindowPickerList, onlyTheControlWithTheKeyboardSaysItHasIt) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    std::filesystem::create_directories(folder / "openbox");
    ScopedOpenbox openbox(folder / "openbox");
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    OtherWindow other;
    const auto daemon = openThePickerByALink();
    if (HasFailure()) return;

    // Cancel itself says whether it holds the keyboard, whatever else says so too.
    AtspiAccessible* cancelButton = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Cancel");
    ASSERT_TRUE(cancelButton) << describeDesktop();
    for (int step = 0; step < 6 && !hasState(cancelButton, ATSPI_STATE_FOCUSED); ++step)
        typeKeys("Tab");
    g_object_unref(cancelButton);
    const Heard cancel{"push button", "Cancel"};
    EXPECT_EQ(everyFocused(), std::vector<Heard>{cancel}) << "with Tab on Cancel, these say they hold the keyboard:\n"
                                                          << saidEach(everyFocused());

    std::optional<Heard> row;
    for (int step = 0; step < 6; ++step) {
        typeKeys("Tab");
        const auto now = everyFocused();
        if (now.size() == 1 && now.front().role == "list item") {
            row = now.front();
            break;
        }
    }
    ASSERT_TRUE(row) << "Tab never came back to the list's current row alone; these say they hold the keyboard:\n"
                     << saidEach(everyFocused()) << describeDesktop();
    EXPECT_EQ(row->name, "Display 1");

    typeKeys("Down");
    const auto moved = everyFocused();
    ASSERT_EQ(moved.size(), 1u) << saidEach(moved);
    EXPECT_EQ(moved.front().role, "list item");
    EXPECT_EQ(moved.front().name.rfind("Shopping list", 0), 0u) << said(moved.front()) << "\n" << describeDesktop();
    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
}

} // namespace
} // namespace tovrin
