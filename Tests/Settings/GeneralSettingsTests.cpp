#include "OrvelCore/Settings/GeneralSettings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/LogCapture.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LaunchAtLogin, theSwitchAlwaysEndsOnTheRealState) {
    bool entry = false;
    bool fails = false;
    LoginItemControl control{[] { return true; }, [&] { return entry; },
                             [&](bool on) {
                                 if (fails) throw std::runtime_error("Permission denied");
                                 entry = on;
                             }};
    LaunchAtLogin launch(control);
    EXPECT_FALSE(launch.isOn());
    EXPECT_EQ(launch.help(), "");

    launch.set(true);
    EXPECT_TRUE(launch.isOn());

    LogCapture log;
    fails = true;
    launch.set(false);
    EXPECT_TRUE(launch.isOn()) << "the entry is still there";
    EXPECT_EQ(log.lines(), std::vector<std::string>{"warning: couldn't change launch at login: Permission denied"});

    // Changed outside the window: the next look shows it.
    entry = false;
    launch.resync();
    EXPECT_FALSE(launch.isOn());
}

TEST(LaunchAtLogin, outsideAnInstalledCopyTheSwitchExplainsWhy) {
    LaunchAtLogin launch({[] { return false; }, [] { return false; }, [](bool) {}});
    EXPECT_FALSE(launch.isAvailable());
    EXPECT_FALSE(launch.help().empty());
}

TEST(GeneralSettings, openingTheFileMakesItFirst) {
    TemporaryFolder folder;
    // A folder name with a space and "#" still gives the file's own address.
    std::filesystem::create_directories(folder / "my config #1");
    SettingsStore store(folder / "my config #1" / "settings.json");
    FakeWorkspace workspace;
    ASSERT_FALSE(std::filesystem::exists(store.file()));
    GeneralSettings::openSettingsFile(store, workspace);
    EXPECT_TRUE(std::filesystem::exists(store.file()));
    EXPECT_EQ(Settings::decode(contents(store.file())), store.current());
    EXPECT_EQ(workspace.opened,
              std::vector<std::string>{"file://" + folder.path().string() + "/my%20config%20%231/settings.json"});

    // An existing file is opened as it is.
    std::ofstream(store.file()) << "{ \"dock\": { \"show\": false } }\n";
    GeneralSettings::openSettingsFile(store, workspace);
    EXPECT_EQ(contents(store.file()), "{ \"dock\": { \"show\": false } }\n");
}

MCPServerConfig serverWithHeader(const std::string& id) {
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    server.id = id;
    server.url = "https://mcp.example.com/";
    server.headerNames = {"Authorization"};
    return server;
}

TEST(GeneralSettings, resetIsAskedAndDropsTheSecretsOfTheServersItRemoves) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    Settings changed = store.current();
    changed.dock.show = false;
    changed.integrations.mcpServers = {serverWithHeader("one"), serverWithHeader("two")};
    store.save(changed);
    const std::string before = contents(store.file());
    MemoryKeychain keychain;
    MCPSecrets::save(keychain, "Bearer one", "one", "Authorization");
    MCPSecrets::save(keychain, "Bearer two", "two", "Authorization");
    FakeAlertPresenter alerts;

    alerts.reply("Cancel");
    EXPECT_FALSE(GeneralSettings::confirmReset(store, alerts, &keychain));
    EXPECT_EQ(contents(store.file()), before);
    EXPECT_EQ(MCPSecrets::read(keychain, "one", "Authorization"), "Bearer one");
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Reset all settings?");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Reset", "Cancel"}));

    alerts.reply("Reset");
    EXPECT_TRUE(GeneralSettings::confirmReset(store, alerts, &keychain));
    EXPECT_EQ(store.current(), Settings{});
    EXPECT_EQ(Settings::decode(contents(store.file())), Settings{});
    EXPECT_EQ(MCPSecrets::read(keychain, "one", "Authorization"), std::nullopt);
    EXPECT_EQ(MCPSecrets::read(keychain, "two", "Authorization"), std::nullopt);
}

TEST(GeneralSettings, aResetThatCannotBeSavedKeepsTheSecrets) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    Settings changed = store.current();
    changed.integrations.mcpServers = {serverWithHeader("one")};
    store.save(changed);
    MemoryKeychain keychain;
    MCPSecrets::save(keychain, "Bearer one", "one", "Authorization");
    // The file's place becomes a folder: the write fails.
    std::filesystem::remove(store.file());
    std::filesystem::create_directory(store.file());
    std::filesystem::create_directory(store.file() / "inside");

    LogCapture log;
    FakeAlertPresenter alerts;
    alerts.reply("Reset");
    GeneralSettings::confirmReset(store, alerts, &keychain);
    EXPECT_EQ(store.current(), changed);
    EXPECT_EQ(MCPSecrets::read(keychain, "one", "Authorization"), "Bearer one");
}

} // namespace
} // namespace tovrin
