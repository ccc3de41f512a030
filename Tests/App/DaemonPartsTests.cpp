#include <gtest/gtest.h>

#include "OrvelCore/App/DaemonModelChoice.hpp"
#include "OrvelCore/App/DockController.hpp"
#include "OrvelCore/App/LateBound.hpp"
#include "OrvelCore/App/MicrophoneMigration.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TEST(DaemonModelChoiceTests, optionThenKnownSavedIdThenNothing) {
    LogCapture log;
    const std::string known = ModelRegistry::models().back().id;
    EXPECT_EQ(chooseDaemonModelID(std::string("picked"), std::string("no-such-model")), "picked");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(chooseDaemonModelID(std::nullopt, known), known);
    EXPECT_EQ(chooseDaemonModelID(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(chooseDaemonModelID(std::nullopt, std::string("no-such-model")), std::nullopt);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "warning: settings.json: unknown model \"no-such-model\"; using the recommended model"}));
}

TEST(DockControllerTests, aRegularApplicationOnlyWhenAskedAndRunAsTheApplication) {
    using Policy = DockController::ActivationPolicy;
    EXPECT_EQ(DockController::wantedPolicy(true, true), Policy::regular);
    EXPECT_EQ(DockController::wantedPolicy(true, false), Policy::accessory);
    EXPECT_EQ(DockController::wantedPolicy(false, true), Policy::accessory);

    TemporaryFolder folder;
    writeFileAtomically(folder / "settings.json", R"({"dock": {}})");
    SettingsStore store(folder / "settings.json");
    DockController dock(store, true);
    EXPECT_EQ(dock.policy(), Policy::regular);
    dock.apply(false);
    EXPECT_EQ(dock.policy(), Policy::accessory);
    EXPECT_EQ(dock.applicationShouldTerminate(), TerminateReply::now);
    dock.shouldTerminate = [] { return TerminateReply::cancel; };
    EXPECT_EQ(dock.applicationShouldTerminate(), TerminateReply::cancel);
}

TEST(DockControllerTests, whatALaunchOpens) {
    using Action = DockController::LaunchAction;
    struct Case {
        const char* name;
        bool isApp, atLogin, forURL, visible, recordings;
        Action expected;
    };
    const Case cases[] = {
        {"a command opens nothing", false, false, false, false, true, Action::none},
        {"a URL opens nothing", true, false, true, false, true, Action::none},
        {"at login it stays hidden", true, true, false, false, true, Action::hide},
        {"an ordinary launch opens the recordings", true, false, false, false, true, Action::openApp},
        {"without recordings, the settings", true, false, false, false, false, Action::settings},
        {"a window already shown", true, false, false, true, true, Action::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockController::launchAction(c.isApp, c.atLogin, c.forURL, c.visible, c.recordings), c.expected);
    }
    EXPECT_EQ(DockController::reopenAction(false, false), Action::settings);
    EXPECT_EQ(DockController::reopenAction(true, true), Action::none);
}

TEST(LateBoundTests, copiesSeeWhatIsFilledLater) {
    LateBound<int(int)> slot;
    const auto handler = [slot](int value) { return slot(value) + 1; };
    EXPECT_EQ(handler(1), 1); // empty: the default result
    slot.fill([](int value) { return value * 10; });
    EXPECT_EQ(handler(2), 21);
    LateBound<void()> empty;
    empty();
    EXPECT_FALSE(empty.isFilled());
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// The microphone migration over a settings file of its own.
struct MigrationFixture : ::testing::Test {
    TemporaryFolder folder;
    SettingsStore store{folder / "settings.json"};
    AudioDeviceSnapshot devices{
        .inputs = {{.uid = "usb-mic", .name = "USB", .id = 3}, {.uid = "phone", .name = "Phone", .id = 4}}};
    std::function<bool(const AudioDeviceInfo&)> isPhone = [](const AudioDeviceInfo& device) {
        return device.uid == "phone";
    };

    void save(std::optional<std::string> uid, int migration) {
        Settings settings = store.current();
        settings.recording.microphoneID = std::move(uid);
        settings.recording.microphoneMigration = migration;
        store.save(settings);
    }
};

TEST_F(MigrationFixture, marksTheMoveDoneWithoutASavedMicrophone) {
    migrateMicrophone(store, devices, isPhone);
    EXPECT_EQ(store.current().recording.microphoneMigration, 1);
}

TEST_F(MigrationFixture, aPhoneGoesBackToTheSystemDefault) {
    LogCapture log;
    save("phone", 0);
    migrateMicrophone(store, devices, isPhone);
    EXPECT_EQ(store.current().recording.microphoneID, std::nullopt);
    EXPECT_EQ(store.current().recording.microphoneMigration, 1);
    EXPECT_TRUE(log.contains("migration: microphone phone is a phone; back to the system default"));
}

TEST_F(MigrationFixture, anotherMicrophoneStays) {
    save("usb-mic", 0);
    migrateMicrophone(store, devices, isPhone);
    EXPECT_EQ(store.current().recording.microphoneID, "usb-mic");
    EXPECT_EQ(store.current().recording.microphoneMigration, 1);
}

TEST_F(MigrationFixture, aMicrophoneNotConnectedWaitsForTheNextLaunch) {
    save("gone", 0);
    migrateMicrophone(store, devices, isPhone);
    EXPECT_EQ(store.current().recording.microphoneID, "gone");
    EXPECT_EQ(store.current().recording.microphoneMigration, 0);
}

TEST_F(MigrationFixture, runsOnce) {
    save("phone", 1);
    migrateMicrophone(store, devices, isPhone);
    EXPECT_EQ(store.current().recording.microphoneID, "phone");
}

} // namespace
} // namespace tovrin
