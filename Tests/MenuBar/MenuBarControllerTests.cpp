#include <gtest/gtest.h>

#include <map>

#include "MenuBar/MenuText.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = MenuAction::Kind;

class MenuBarControllerTest : public ::testing::Test {
protected:
    MenuBarControllerTest() { queue.setNow(at("2026-10-19T09:47:00Z")); }

    MenuBarController& make(bool withUpdater = false) {
        MenuBarController::Services services{.mainQueue = queue,
                                             .clock = queue,
                                             .statusItem = item,
                                             .access = access,
                                             .updates = updates,
                                             .version = "1.2.0"};
        if (withUpdater) services.checkForUpdates = [this] { ++calls["checkForUpdates"]; };
        services.installUpdate = [this] { ++calls["installUpdate"]; };
        services.sendFeedback = [this] { ++calls["feedback"]; };
        services.quit = [this] { ++calls["quit"]; };
        controller = std::make_unique<MenuBarController>(std::move(services));
        controller->onStateChange = [this](const MenuBarState&) { ++stateChanges; };
        return *controller;
    }

    // Installs a counting handler for every action handler.
    void installAll() {
        auto& c = *controller;
        const auto count = [this](const char* name) { return [this, name] { ++calls[name]; }; };
        c.onGrantPermissions = count("grant");
        c.onFixRecording = count("fixRecording");
        c.onOpenSettings = count("settings");
        c.onToggleRecording = count("toggle");
        c.onPickAndRecord = count("pick");
        c.onRecordAudio = count("recordAudio");
        c.onDictate = count("dictate");
        c.onCopyDictation = [this](const std::string& id) { ++calls["copyDictation " + id]; };
        c.onRecordMeeting = [this](const std::string& id) { ++calls["meeting " + id]; };
        c.onSelectMicrophone = [this](const std::optional<std::string>& id) {
            ++calls["microphone " + id.value_or("(default)")];
        };
        c.onToggleSystemAudio = count("systemAudio");
        c.onOpenRecordings = count("openApp");
        c.onOpenTeamStorage = count("team");
        c.onOpenJoinTeam = count("joinTeam");
        c.onRecentAction = [this](const MenuAction& action) { ++calls["recent " + actionName(action)]; };
    }

    UTCTime utc;
    ManualMainQueue queue;
    FakeStatusItem item;
    FakeAppAccess access;
    UpdateStatus updates;
    std::unique_ptr<MenuBarController> controller;
    std::map<std::string, int> calls;
    int stateChanges = 0;
};

TEST_F(MenuBarControllerTest, construction) {
    auto& menuBar = make(true);
    EXPECT_EQ(menuBar.state().version, "1.2.0");
    EXPECT_TRUE(menuBar.state().canCheckForUpdates);
    EXPECT_EQ(item.look, MenuBarContent::StatusLook{});
    EXPECT_EQ(item.label, "Tovrin");
    EXPECT_EQ(make(false).state().canCheckForUpdates, false);
}

TEST_F(MenuBarControllerTest, theStateFollowsTheUpdateStatus) {
    auto& menuBar = make();
    updates.apply(UpdateEvent::downloaded("1.3.0", "1.2.0"));
    EXPECT_EQ(menuBar.state().update, UpdateState::ready("1.3.0"));
    const int before = stateChanges;
    updates.setBusy(true);
    EXPECT_TRUE(menuBar.state().updateWaits);
    EXPECT_EQ(stateChanges, before + 1);
}

TEST_F(MenuBarControllerTest, aSetterThatChangesNothingDoesNotRedrawButTheRecordingAlwaysDoes) {
    auto& menuBar = make();
    menuBar.setMicrophone("USB Headset");
    const int afterChange = stateChanges;
    menuBar.setMicrophone("USB Headset");
    menuBar.setRecent({});
    menuBar.setMeetings({});
    menuBar.setDictations({});
    menuBar.update([](MenuBarState& state) { state.handsFree = true; });
    EXPECT_EQ(stateChanges, afterChange);

    menuBar.setRecording(MenuBarState::Recording{.elapsed = 83});
    menuBar.setRecording(MenuBarState::Recording{.elapsed = 83});
    EXPECT_EQ(stateChanges, afterChange + 2);
    EXPECT_EQ(item.look, (MenuBarContent::StatusLook{MenuBarContent::StatusLook::Kind::recording, "1:23"}));
    EXPECT_EQ(item.label, "Tovrin, Recording 1:23");
}

TEST_F(MenuBarControllerTest, theAlertFollowsTheKeysHealthAndMissingPermissions) {
    using Alert = MenuBarState::Alert;
    struct Case {
        HotkeyHealth health;
        std::optional<MenuBarController::MissingPermission> missing;
        std::optional<Alert> alert;
    };
    using Missing = MenuBarController::MissingPermission;
    const Case cases[] = {
        {HotkeyHealth::ok, std::nullopt, std::nullopt},
        {HotkeyHealth::ok, Missing::keyboardAccess, Alert::accessibilityMissing},
        {HotkeyHealth::ok, Missing::microphone, Alert::microphoneMissing},
        {HotkeyHealth::secureInputActive, std::nullopt, Alert::secureInput},
        {HotkeyHealth::tapDisabled, Missing::keyboardAccess, Alert::hotkeyOff},
        {HotkeyHealth::accessibilityMissing, std::nullopt, Alert::accessibilityMissing},
        {HotkeyHealth::accessibilityMissing, Missing::microphone, Alert::accessibilityMissing},
        {HotkeyHealth::modelLoading, std::nullopt, Alert::modelLoading},
        {HotkeyHealth::modelFailed, std::nullopt, Alert::modelFailed},
    };
    auto& menuBar = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.health));
        menuBar.hotkeyHealth = c.health;
        menuBar.missingPermission = c.missing;
        menuBar.updateAlert();
        EXPECT_EQ(menuBar.state().alert, c.alert);
    }
    menuBar.hotkeyHealth = HotkeyHealth::modelLoading;
    menuBar.updateAlert();
    EXPECT_EQ(item.look.kind, MenuBarContent::StatusLook::Kind::idle) << "a loading model keeps the plain mark";
    item.openMenu();
    EXPECT_EQ(item.menu.front().row().title, "Getting Dictation Ready");
}

TEST_F(MenuBarControllerTest, eachActionReachesItsHandler) {
    struct Case {
        MenuAction action;
        std::string handler;
    };
    const Case cases[] = {
        {{Kind::microphone}, "microphone (default)"},
        {{Kind::microphone, "usb"}, "microphone usb"},
        {{Kind::meeting, "m1"}, "meeting m1"},
        {{Kind::copyDictation, "d1"}, "copyDictation d1"},
        {{Kind::open, "1"}, "recent open(1)"},
        {{Kind::copyChanges, "1"}, "recent copyChanges(1)"},
        {{Kind::copyEvidence, "1"}, "recent copyEvidence(1)"},
        {{Kind::copySummary, "1"}, "recent copySummary(1)"},
        {{Kind::copyTranscript, "1"}, "recent copyTranscript(1)"},
        {{Kind::copyVideo, "1"}, "recent copyVideo(1)"},
        {{Kind::reveal, "1"}, "recent reveal(1)"},
        {{Kind::redo, "1"}, "recent redo(1)"},
        {{Kind::retry, "1"}, "recent retry(1)"},
        {{Kind::fixAlert}, "grant"},
        {{Kind::fixRecording}, "fixRecording"},
        {{Kind::record}, "toggle"},
        {{Kind::stop}, "toggle"},
        {{Kind::pick}, "pick"},
        {{Kind::recordAudio}, "recordAudio"},
        {{Kind::dictate}, "dictate"},
        {{Kind::systemAudio}, "systemAudio"},
        {{Kind::openApp}, "openApp"},
        {{Kind::settings}, "settings"},
        {{Kind::team}, "team"},
        {{Kind::joinTeam}, "joinTeam"},
        {{Kind::feedback}, "feedback"},
        {{Kind::checkForUpdates}, "checkForUpdates"},
        {{Kind::installUpdate}, "installUpdate"},
        {{Kind::quit}, "quit"},
    };
    make(true);
    installAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(actionName(c.action));
        calls.clear();
        controller->perform(c.action);
        EXPECT_EQ(calls, (std::map<std::string, int>{{c.handler, 1}}));
    }
    calls.clear();
    controller->perform({Kind::none});
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuBarControllerTest, signedOutOnlyStopTheUpdatesAndQuitAreCarriedOut) {
    struct Case {
        MenuAction action;
        bool carriedOut;
    };
    const Case cases[] = {
        {{Kind::record}, false},       {{Kind::settings}, false},       {{Kind::openApp}, false},
        {{Kind::open, "1"}, false},    {{Kind::feedback}, false},       {{Kind::stop}, true},
        {{Kind::quit}, true},          {{Kind::checkForUpdates}, true}, {{Kind::installUpdate}, true},
    };
    make(true);
    installAll();
    access.allows = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(actionName(c.action));
        calls.clear();
        const int shown = access.signInShown;
        controller->perform(c.action);
        EXPECT_EQ(!calls.empty(), c.carriedOut);
        EXPECT_EQ(access.signInShown, shown + (c.carriedOut ? 0 : 1));
    }
}

TEST_F(MenuBarControllerTest, aCheckWithoutAnUpdaterDoesNothing) {
    make(false);
    controller->perform({Kind::checkForUpdates});
    EXPECT_TRUE(calls.empty());
}

TEST_F(MenuBarControllerTest, theMenuIsRebuiltAtEachOpeningAtTheCurrentTime) {
    auto& menuBar = make();
    installAll();
    int asked = 0;
    menuBar.microphoneChoices = [&] {
        ++asked;
        return std::vector<MenuMicrophoneChoice>{{std::nullopt, "System Default", true, std::nullopt}};
    };
    menuBar.update([](MenuBarState& state) { state.recordingAvailable = true; });
    queue.advanceBy(90s);
    item.openMenu();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(menuBar.state().now, at("2026-10-19T09:48:30Z"));
    EXPECT_TRUE(menuBar.menuIsOpen());
    ASSERT_TRUE(item.click("Record Screen"));
    EXPECT_EQ(calls["toggle"], 1);
    item.dismissMenu();
    EXPECT_FALSE(menuBar.menuIsOpen());

    access.allows = false;
    item.openMenu();
    EXPECT_EQ(describe(item.menu).front(), "Sign In… -> openApp");
    EXPECT_EQ(asked, 1) << "the signed-out menu asks for no microphones";
}

TEST_F(MenuBarControllerTest, aRecordingThatStartsOrStopsWhileTheMenuIsOpenClosesIt) {
    auto& menuBar = make();
    menuBar.update([](MenuBarState& state) { state.recordingAvailable = true; });
    item.openMenu();
    menuBar.setRecording(MenuBarState::Recording{.elapsed = 0});
    EXPECT_FALSE(item.open);
    EXPECT_FALSE(menuBar.menuIsOpen());
    EXPECT_EQ(item.menu.front().row().title, "Stop Recording") << "the rows follow for a host that still shows them";

    item.openMenu();
    menuBar.setRecording(std::nullopt);
    EXPECT_FALSE(item.open);
    EXPECT_EQ(item.closes, 2);
}

TEST_F(MenuBarControllerTest, theOpenMenusStopRowFollowsTheRecordingAndNothingElseChanges) {
    auto& menuBar = make();
    menuBar.update([](MenuBarState& state) { state.recordingAvailable = true; });
    menuBar.setRecording(MenuBarState::Recording{.elapsed = 10, .microphone = "Built-in"});
    item.openMenu();
    const int rebuilds = item.rebuilds;
    const auto rowsWhenOpened = item.menu;

    menuBar.setRecording(MenuBarState::Recording{.elapsed = 11, .microphone = "USB Headset"});
    ASSERT_TRUE(item.liveRow);
    EXPECT_EQ(item.liveRow->subtitle, "Full screen · USB Headset");
    menuBar.setMicrophone("USB Headset");
    menuBar.update([](MenuBarState& state) { state.joinTeam = true; });
    EXPECT_EQ(item.rebuilds, rebuilds);
    EXPECT_EQ(item.menu, rowsWhenOpened);

    item.dismissMenu();
    const int updates = item.liveUpdates;
    menuBar.setRecording(MenuBarState::Recording{.elapsed = 12, .microphone = "USB Headset"});
    EXPECT_EQ(item.liveUpdates, updates) << "a closed menu has no live row";
}

TEST_F(MenuBarControllerTest, aNearMeetingsCountdownMovesOnEachMinute) {
    auto& menuBar = make();
    const Date start = queue.now() + 20min;
    menuBar.setMeetings({{"m", "Standup", start, start + 30min, std::nullopt}});
    EXPECT_EQ(item.label, "Tovrin, Standup · in 20m");
    queue.advanceBy(60s);
    EXPECT_EQ(item.label, "Tovrin, Standup · in 19m") << "the look reads the clock, not the last opening";
    queue.advanceBy(19min);
    EXPECT_EQ(item.label, "Tovrin, Standup · now");
    queue.advanceBy(30min);
    EXPECT_EQ(item.label, "Tovrin") << "an ended meeting leaves the item";
    const int shows = item.shows;
    queue.advanceBy(10min);
    EXPECT_EQ(item.shows, shows) << "no minute ticks without a near meeting";
}

TEST_F(MenuBarControllerTest, aMeetingFarAheadShowsOnceItIsHalfAnHourAway) {
    auto& menuBar = make();
    const Date start = queue.now() + 2h;
    menuBar.setMeetings({{"m", "Review", start, start + 30min, std::nullopt}});
    const int shows = item.shows;
    queue.advanceBy(89min);
    EXPECT_EQ(item.shows, shows) << "no ticks while the meeting is far";
    EXPECT_EQ(item.label, "Tovrin");
    queue.advanceBy(1min);
    EXPECT_EQ(item.label, "Tovrin, Review · in 30m");
    queue.advanceBy(1min);
    EXPECT_EQ(item.label, "Tovrin, Review · in 29m");
}

} // namespace
} // namespace tovrin
