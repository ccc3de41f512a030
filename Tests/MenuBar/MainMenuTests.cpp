#include <gtest/gtest.h>

#include "MenuBar/MenuText.hpp"
#include "OrvelCore/MenuBar/MainMenu.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Action = MainMenu::Action;

class MainMenuTest : public ::testing::Test {
protected:
    MainMenuTest() {
        menuBar.onToggleRecording = [this] { handled.push_back("toggle"); };
        menuBar.onPickAndRecord = [this] { handled.push_back("pick"); };
        menuBar.onRecordAudio = [this] { handled.push_back("recordAudio"); };
        menuBar.onDictate = [this] { handled.push_back("dictate"); };
        menuBar.onOpenSettings = [this] { handled.push_back("settings"); };
        menuBar.onOpenRecordings = [this] { handled.push_back("recordings"); };
    }

    MainMenu make(bool updater = false, std::string site = "https://tovrin.example") {
        return MainMenu({.menuBar = menuBar,
                         .access = access,
                         .openURL = [this](const std::string& url) { opened.push_back(url); },
                         .checkForUpdates = updater ? std::function<void()>([this] { handled.push_back("check"); })
                                                    : std::function<void()>(),
                         .sendFeedback = [this] { handled.push_back("feedback"); },
                         .siteRoot = std::move(site),
                         .language = [this] { return language; }});
    }

    static std::vector<std::string> titles(const MainMenu::Menu& menu) {
        std::vector<std::string> result;
        for (const auto& item : menu.items)
            result.push_back(item.isSeparator() ? "---" : item.title);
        return result;
    }

    ManualMainQueue queue;
    FakeStatusItem item;
    FakeAppAccess access;
    UpdateStatus updates;
    MenuBarController menuBar{{.mainQueue = queue, .clock = queue, .statusItem = item, .access = access,
                               .updates = updates}};
    std::vector<std::string> handled;
    std::vector<std::string> opened;
    std::string language = "en";
};

TEST_F(MainMenuTest, theSixMenusInOrder) {
    const MainMenu menu = make(true);
    std::vector<std::string> names;
    for (const auto& each : menu.menus())
        names.push_back(each.title);
    EXPECT_EQ(names, (std::vector<std::string>{"Tovrin", "File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(titles(menu.menus()[0]), (std::vector<std::string>{"About Tovrin", "Check for Updates…", "---",
                                                                 "Settings…", "---", "Quit Tovrin"}));
    EXPECT_EQ(titles(menu.menus()[1]),
              (std::vector<std::string>{"Record Screen", "Record App or Window…", "Record Audio", "Dictate…",
                                        "Stop Recording", "---", "Open Tovrin", "---", "Close"}));
    EXPECT_EQ(titles(menu.menus()[5]), (std::vector<std::string>{"Send Feedback…", "Beta Guide", "---",
                                                                 "Tovrin Website", "Privacy Policy"}));
    const auto& file = menu.menus()[1].items;
    EXPECT_EQ(file[0].shortcut, (MainMenu::Shortcut{"n"}));
    EXPECT_EQ(file[1].shortcut, (MainMenu::Shortcut{.key = "n", .shift = true}));
    EXPECT_EQ(file[2].shortcut, (MainMenu::Shortcut{.key = "n", .alt = true}));
    EXPECT_EQ(menu.menus()[3].items[0].shortcut, (MainMenu::Shortcut{"F11"}));
}

TEST_F(MainMenuTest, withoutAnUpdaterTheFirstSeparatorFollowsAbout) {
    EXPECT_EQ(titles(make(false).menus()[0]),
              (std::vector<std::string>{"About Tovrin", "---", "Settings…", "---", "Quit Tovrin"}));
}

TEST_F(MainMenuTest, theRecordItemsFollowTheMenuState) {
    struct Case {
        const char* name;
        bool available;
        bool recording;
        bool record;
        bool stop;
    };
    const Case cases[] = {
        {"nothing can record", false, false, false, false},
        {"ready to record", true, false, true, false},
        {"recording", true, true, false, true},
    };
    MainMenu menu = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menuBar.update([&](MenuBarState& state) { state.recordingAvailable = c.available; });
        menuBar.setRecording(c.recording ? std::optional(MenuBarState::Recording{}) : std::nullopt);
        for (const Action action : {Action::newRecording, Action::pickAndRecord, Action::recordAudio})
            EXPECT_EQ(menu.isEnabled(action), c.record);
        EXPECT_EQ(menu.isEnabled(Action::stopRecording), c.stop);
        handled.clear();
        menu.perform(Action::newRecording);
        menu.perform(Action::stopRecording);
        std::vector<std::string> expected;
        if (c.record) expected.push_back("toggle");
        if (c.stop) expected.push_back("toggle");
        EXPECT_EQ(handled, expected) << "a disabled item does not fire";
    }
}

TEST_F(MainMenuTest, signedOutTheGatedItemsBringUpTheSignInAndStopStillStops) {
    MainMenu menu = make();
    menuBar.update([](MenuBarState& state) { state.recordingAvailable = true; });
    access.allows = false;
    for (const Action action : {Action::openSettings, Action::dictate, Action::sendFeedback, Action::newRecording,
                                Action::pickAndRecord, Action::recordAudio})
        menu.perform(action);
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(access.signInShown, 6);
    menuBar.setRecording(MenuBarState::Recording{});
    menu.perform(Action::stopRecording);
    EXPECT_EQ(handled, std::vector<std::string>{"toggle"});
}

TEST_F(MainMenuTest, openTovrinOpensTheRecordingsOrElseTheSettings) {
    MainMenu menu = make();
    menu.perform(Action::openHome);
    menuBar.onOpenRecordings = nullptr;
    menu.perform(Action::openHome);
    EXPECT_EQ(handled, (std::vector<std::string>{"recordings", "settings"}));
}

TEST_F(MainMenuTest, theLinkAddresses) {
    MainMenu menu = make(false, "https://tovrin.example");
    menu.perform(Action::openGuide);
    menu.perform(Action::openWebsite);
    menu.perform(Action::openPrivacy);
    language = "es";
    menu.perform(Action::openPrivacy);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://tovrin.example/beta/guide", "https://tovrin.example/",
                                                "https://tovrin.example/privacy",
                                                "https://tovrin.example/es/privacidad"}));
}

TEST_F(MainMenuTest, aTranslatedGuideOffTheSiteFallsBackToEnglish) {
    struct Case {
        const char* name;
        std::string translation;
        std::string opened;
    };
    const Case cases[] = {
        {"a page of the site", "https://tovrin.example/es/guia", "https://tovrin.example/es/guia"},
        {"another site", "https://elsewhere.example/guia", "https://tovrin.example/beta/guide"},
        {"a look-alike host", "https://tovrin.example.evil/guia", "https://tovrin.example/beta/guide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLocalizationOverride(StringTable{{"https://tovrin.example/beta/guide", c.translation}});
        EXPECT_EQ(make().guideAddress(), c.opened);
    }
    setLocalizationOverride(std::nullopt);
}

TEST_F(MainMenuTest, withoutASiteTheLinkItemsAreOff) {
    MainMenu menu = make(false, "");
    for (const Action action : {Action::openGuide, Action::openWebsite, Action::openPrivacy}) {
        EXPECT_FALSE(menu.isEnabled(action));
        menu.perform(action);
    }
    EXPECT_TRUE(opened.empty());
}

} // namespace
} // namespace tovrin
