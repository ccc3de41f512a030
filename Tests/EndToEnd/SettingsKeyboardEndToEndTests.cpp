// The settings window and its server sheet walked with the keyboard alone under a window
// manager, as a screen reader reports them: the keyboard follows the person's next step
// (the new page's tab after Ctrl+Page Down, the drop-down just used after a choice, the sheet's
// first field when it opens), the sheet's transports are one group of radio buttons, and the
// fixed shortcut of Record App or Window… is reached between the shortcuts beside it.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

std::string listed(const std::vector<Heard>& stops) {
    std::string all;
    for (const auto& stop : stops)
        all += "  " + said(stop) + "\n";
    return all;
}

// The description a screen reader reads after the name of the first `role` called `name`.
std::string descriptionOf(AtspiRole role, const std::string& name) {
    AtspiAccessible* found = findOnDesktop(role, name);
    if (!found) return "(none called " + name + ")";
    std::string description = takeText(atspi_accessible_get_description(found, nullptr));
    g_object_unref(found);
    return description;
}

// The page tab a screen reader hears as selected.
std::string selectedPage() {
    AtspiAccessible* selected = findOnDesktopWhere([](AtspiAccessible* node) {
        return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PAGE_TAB && hasState(node, ATSPI_STATE_SELECTED);
    });
    if (!selected) return {};
    std::string name = takeText(atspi_accessible_get_name(selected, nullptr));
    g_object_unref(selected);
    return name;
}

class SettingsKeyboardEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
        std::filesystem::create_directories(folder / "openbox");
        openbox.emplace(folder / "openbox");
        if (const auto& missing = openbox->missing()) GTEST_SKIP() << *missing;
    }

    void TearDown() override {
        if (daemon) {
            daemon->signal(SIGTERM);
            EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
        }
    }

    std::filesystem::path settingsFile() const { return folder / "home" / ".config" / "tovrin" / "settings.json"; }

    // The program with `settings`, its settings window open on General.
    void openSettings(const std::string& settings) {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << settings;
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                     environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
        ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s))
            << describeDesktop();
        ASSERT_TRUE(waitFor(
            [] {
                typeKeys("ctrl+comma");
                return findOnDesktop(ATSPI_ROLE_PAGE_TAB, "General") != nullptr;
            },
            15s))
            << describeDesktop();
        ASSERT_TRUE(waitFor([] { return selectedPage() == "General"; }, 5s));
    }

    // Presses `keys` until the focus is on what `wanted` accepts (at most 40 times); what it
    // passed is kept in `passed`.
    static bool until(const std::string& keys, const std::function<bool(const Heard&)>& wanted,
                      std::vector<Heard>* passed = nullptr) {
        for (int press = 0; press < 40; ++press) {
            const auto stop = focusedOnDesktop();
            if (stop && passed) passed->push_back(*stop);
            if (stop && wanted(*stop)) return true;
            typeKeys(keys);
        }
        return false;
    }

    static std::function<bool(const Heard&)> is(const std::string& role, const std::string& name) {
        return [role, name](const Heard& stop) { return stop.role == role && stop.name == name; };
    }

    std::optional<ScopedOpenbox> openbox;
    std::unique_ptr<BackgroundProcess> daemon;
};

// The keys that change the page take the keyboard to the new page's tab, from the page list
// and from a control on the page alike, so that a screen reader names the page that came.
TEST_F(SettingsKeyboardEndToEnd, theKeysThatChangeThePageTakeTheKeyboardToItsTab) {
    openSettings(R"({"onboarding": {"completed": true}})");
    ASSERT_TRUE(until("Tab", is("page tab", "General")));
    struct Step {
        const char* keys;
        const char* page;
    };
    const Step steps[] = {{"ctrl+Next", "Account"},   {"ctrl+Next", "Dictation"},     {"ctrl+Prior", "Account"},
                          {"ctrl+Tab", "Dictation"},  {"ctrl+shift+Tab", "Account"},  {"ctrl+Prior", "General"},
                          {"ctrl+Prior", "Integrations"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.keys) + " to " + step.page);
        typeKeys(step.keys);
        ASSERT_TRUE(waitFor([&] { return selectedPage() == step.page; }, 5s)) << selectedPage();
        EXPECT_TRUE(waitFor([&] { return is("page tab", step.page)(focusedOnDesktop().value_or(Heard{})); }, 3s))
            << "the keyboard is on " << said(focusedOnDesktop());
    }
    // From a control on a page as well.
    ASSERT_TRUE(until("ctrl+Next", [](const Heard&) { return selectedPage() == "General"; }));
    ASSERT_TRUE(until("Tab", is("check box", "Hands-free")));
    typeKeys("ctrl+Next");
    ASSERT_TRUE(waitFor([] { return selectedPage() == "Account"; }, 5s));
    EXPECT_TRUE(waitFor([] { return is("page tab", "Account")(focusedOnDesktop().value_or(Heard{})); }, 3s))
        << "the keyboard is on " << said(focusedOnDesktop());
}

// A value chosen in a drop-down is saved, and the page that shows it is built anew: the
// keyboard stays on the drop-down, which now holds the new value, and is not sent to the
// page list.
TEST_F(SettingsKeyboardEndToEnd, aChoiceInADropDownLeavesTheKeyboardOnIt) {
    openSettings(R"({"onboarding": {"completed": true}, "recording": {"summary": "off"}})");
    ASSERT_TRUE(until("Tab", is("page tab", "General")));
    ASSERT_TRUE(until("Down", is("page tab", "Recording")));
    std::vector<Heard> passed;
    ASSERT_TRUE(until("Tab", is("combo box", "Summary and tasks"), &passed)) << listed(passed);
    typeKeys("space");
    typeKeys("Down"); // the first choice, Tovrin AI
    typeKeys("Return");
    ASSERT_TRUE(waitFor([&] {
        std::ifstream in(settingsFile());
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return saved.find("\"included\"") != std::string::npos;
    }, 5s)) << "the choice is saved";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(is("combo box", "Summary and tasks")(focusedOnDesktop().value_or(Heard{})))
        << "the keyboard is on " << said(focusedOnDesktop());
    AtspiAccessible* menu = findOnDesktop(ATSPI_ROLE_COMBO_BOX, "Summary and tasks");
    ASSERT_TRUE(menu);
    EXPECT_EQ(takeText(atspi_accessible_get_description(menu, nullptr)), "Tovrin AI");
    g_object_unref(menu);
}

// The server sheet opens on its Name field; Tab goes through the form as it reads, the way of
// connecting being one stop, then Cancel and the default button last; the ways are radio
// buttons, the chosen one checked, and the arrows choose the other.
TEST_F(SettingsKeyboardEndToEnd, theServerSheetOpensOnItsNameAndItsWaysToConnectAreRadioButtons) {
    openSettings(R"({"onboarding": {"completed": true}})");
    ASSERT_TRUE(until("Tab", is("page tab", "General")));
    typeKeys("ctrl+Prior");
    ASSERT_TRUE(waitFor([] { return selectedPage() == "Integrations"; }, 5s));
    std::vector<Heard> passed;
    ASSERT_TRUE(until("Tab", is("push button", "Add an MCP Server"), &passed)) << listed(passed);
    typeKeys("space");
    typeKeys("Return"); // New Server…, current as the menu opens
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_DIALOG, "Add an MCP Server") != nullptr; }, 10s))
        << describeDesktop();
    EXPECT_TRUE(waitFor([] { return is("text", "Name")(focusedOnDesktop().value_or(Heard{})); }, 5s))
        << "the sheet opens on " << said(focusedOnDesktop());
    // Save waits for a name and an address.
    const auto type = [](const std::string& typed) {
        ChildProcess::run("/usr/bin/xdotool", {"type", "--delay", "50", typed}, {}, 10s);
        std::this_thread::sleep_for(300ms);
    };
    type("Tracker");
    ASSERT_TRUE(until("Tab", is("text", "URL")));
    type("http://127.0.0.1:9/mcp");
    ASSERT_TRUE(until("Tab", is("text", "Name")));

    std::vector<Heard> stops;
    ASSERT_TRUE(until("Tab", [&](const Heard& stop) {
        if (!stops.empty() && stop == stops.front()) return true;
        stops.push_back(stop);
        return false;
    })) << listed(stops);
    const std::vector<Heard> expected{{"text", "Name"},
                                      {"radio button", "URL", true},
                                      {"text", "URL"},
                                      {"push button", "Remove Authorization"},
                                      {"password text", "Authorization"},
                                      {"text", "Header"},
                                      {"push button", "Connect"},
                                      {"push button", "Cancel"},
                                      {"push button", "Save"}};
    EXPECT_EQ(stops, expected) << "Tab went through:\n" << listed(stops);

    // The Add of a header, disabled until one is typed, then comes where it is drawn.
    ASSERT_TRUE(until("Tab", is("text", "Header")));
    type("X-Team");
    typeKeys("Tab");
    EXPECT_TRUE(is("push button", "Add")(focusedOnDesktop().value_or(Heard{})))
        << "Tab after a header's name went to " << said(focusedOnDesktop());

    ASSERT_TRUE(until("Tab", is("radio button", "URL")));
    typeKeys("Right");
    EXPECT_TRUE(waitFor(
        [] {
            return focusedOnDesktop().value_or(Heard{}) == Heard{"radio button", "Command", true};
        },
        3s))
        << "Right chooses Command: " << said(focusedOnDesktop());
    typeKeys("Tab");
    EXPECT_TRUE(is("text", "Command")(focusedOnDesktop().value_or(Heard{}))) << said(focusedOnDesktop());
    typeKeys("shift+Tab");
    EXPECT_TRUE(is("radio button", "Command")(focusedOnDesktop().value_or(Heard{}))) << said(focusedOnDesktop());
    typeKeys("shift+Tab");
    EXPECT_TRUE(is("text", "Name")(focusedOnDesktop().value_or(Heard{})))
        << "one stop for both: " << said(focusedOnDesktop());
    typeKeys("Tab");
    typeKeys("Left");
    EXPECT_TRUE(waitFor(
        [] {
            return focusedOnDesktop().value_or(Heard{}) == Heard{"radio button", "URL", true};
        },
        3s))
        << "Left chooses URL again: " << said(focusedOnDesktop());
}

// A service's Connect, disabled until its key is typed, is the next stop after the key's
// field once it is enabled, not one that Tab reaches after the rest of the page.
TEST_F(SettingsKeyboardEndToEnd, aKeyTypedForAServiceThenTabReachesThatServicesConnect) {
    openSettings(R"({"onboarding": {"completed": true}})");
    ASSERT_TRUE(until("Tab", is("page tab", "General")));
    typeKeys("ctrl+Prior");
    ASSERT_TRUE(waitFor([] { return selectedPage() == "Integrations"; }, 5s));
    for (const char* service : {"Linear", "Asana", "Notion"}) {
        SCOPED_TRACE(service);
        std::vector<Heard> passed;
        ASSERT_TRUE(until("Tab", is("password text", std::string(service) + " API key"), &passed)) << listed(passed);
        ChildProcess::run("/usr/bin/xdotool", {"type", "--delay", "50", "key-0123"}, {}, 10s);
        ASSERT_TRUE(waitFor(
            [&] {
                AtspiAccessible* button = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, std::string("Connect ") + service);
                const bool enabled = button && hasState(button, ATSPI_STATE_ENABLED);
                if (button) g_object_unref(button);
                return enabled;
            },
            5s))
            << "typing a key enables Connect " << service << "\n" << describeDesktop();
        typeKeys("Tab");
        EXPECT_TRUE(is("push button", std::string("Connect ") + service)(focusedOnDesktop().value_or(Heard{})))
            << "one Tab after the key went to " << said(focusedOnDesktop());
    }
}

// Where the keyboard lands after each way in and out of the server sheet: Return on the Add
// menu opens it on its first action, which a second Return runs; Escape on the sheet goes back
// to the control that opened it, the Add menu or a server's Edit.
TEST_F(SettingsKeyboardEndToEnd, theKeyboardLandsWhereThePersonWasGoingAroundTheServerSheet) {
    {
        SettingsStore store(settingsFile());
        Settings settings;
        settings.onboarding.completed = true;
        MCPServerConfig server = MCPServerConfig::make("Tracker");
        server.url = "http://127.0.0.1:9/mcp";
        settings.integrations.mcpServers = {server};
        store.save(settings);
    }
    std::ifstream in(settingsFile());
    openSettings(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(until("Tab", is("page tab", "General")));
    typeKeys("ctrl+Prior");
    ASSERT_TRUE(waitFor([] { return selectedPage() == "Integrations"; }, 5s));
    const auto focusedIs = [](const Heard& wanted) {
        return waitFor([&] { return focusedOnDesktop().value_or(Heard{}) == wanted; }, 5s);
    };
    const auto sheetShows = [](const std::string& title, bool shows) {
        return waitFor([&] {
            AtspiAccessible* sheet = findOnDesktop(ATSPI_ROLE_DIALOG, title);
            if (sheet) g_object_unref(sheet);
            return (sheet != nullptr) == shows;
        }, 10s);
    };
    struct Landing {
        const char* action;
        Heard from;       // the keyboard is taken here first
        const char* keys; // then these are pressed
        Heard lands;
        const char* sheet; // the sheet that shows after the keys, if any
    };
    const Landing landings[] = {
        {"Return on the Add menu", {"push button", "Add an MCP Server"}, "Return", {"menu item", "New Server…"}, nullptr},
        {"Return on its first action", {"menu item", "New Server…"}, "Return", {"text", "Name"}, "Add an MCP Server"},
        {"Escape on a new server's sheet", {"text", "Name"}, "Escape", {"push button", "Add an MCP Server"}, nullptr},
        {"Space on a server's Edit", {"push button", "Edit Tracker…"}, "space", {"text", "Name"}, "MCP Server"},
        {"Escape on that server's sheet", {"text", "Name"}, "Escape", {"push button", "Edit Tracker…"}, nullptr},
    };
    for (const Landing& landing : landings) {
        SCOPED_TRACE(landing.action);
        std::vector<Heard> passed;
        ASSERT_TRUE(until("Tab", [&](const Heard& stop) { return stop == landing.from; }, &passed)) << listed(passed);
        typeKeys(landing.keys);
        if (landing.sheet) EXPECT_TRUE(sheetShows(landing.sheet, true)) << describeDesktop();
        else EXPECT_TRUE(sheetShows("Add an MCP Server", false) && sheetShows("MCP Server", false));
        EXPECT_TRUE(focusedIs(landing.lands)) << "the keyboard is on " << said(focusedOnDesktop());
        if (HasFailure()) return;
    }
}

// The fixed shortcut of Record App or Window… is reached by Tab between the two recorders and
// heard with its keys, but keys pressed on it change nothing: it is not one of the settings.
TEST_F(SettingsKeyboardEndToEnd, theRecordAppOrWindowShortcutIsReachedAndStaysFixed) {
    openSettings(R"({"onboarding": {"completed": true}})");
    std::vector<Heard> passed;
    ASSERT_TRUE(until("Tab", is("text", "Record App or Window…"), &passed)) << listed(passed);
    ASSERT_FALSE(passed.empty());
    EXPECT_TRUE(is("push button", "Record Screen")(passed[passed.size() - 2])) << listed(passed);
    EXPECT_EQ(descriptionOf(ATSPI_ROLE_TEXT, "Record App or Window…"), "Ctrl+Alt+Super+W");
    AtspiAccessible* field = findOnDesktop(ATSPI_ROLE_TEXT, "Record App or Window…");
    ASSERT_TRUE(field);
    EXPECT_FALSE(hasState(field, ATSPI_STATE_EDITABLE)) << "a screen reader would offer to type into it";
    g_object_unref(field);

    typeKeys("space");
    typeKeys("ctrl+alt+super+p");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(descriptionOf(ATSPI_ROLE_TEXT, "Record App or Window…"), "Ctrl+Alt+Super+W");
    std::ifstream in(settingsFile());
    const auto saved = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(!saved.is_discarded() && saved.contains("shortcuts") && saved["shortcuts"].contains("pick"))
        << "the fixed shortcut was written to the settings";
    EXPECT_TRUE(is("text", "Record App or Window…")(focusedOnDesktop().value_or(Heard{})))
        << "the keyboard is on " << said(focusedOnDesktop());
    typeKeys("Tab");
    EXPECT_TRUE(is("push button", "Record Audio")(focusedOnDesktop().value_or(Heard{})))
        << "the keyboard is on " << said(focusedOnDesktop());
}

} // namespace
} // namespace tovrin
