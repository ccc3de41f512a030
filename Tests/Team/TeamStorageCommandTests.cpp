#include <gtest/gtest.h>

#include <sstream>

#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamCommand.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "Support/FaultHTTPServer.hpp"
#include "Support/FolderInTheWay.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// The bucket commands in this process, over a bucket that takes every check.
class TeamStorageCommandTests : public ::testing::Test {
protected:
    TeamCommand::Context context() {
        return {queue, queue, session, keychain, settingsFile, folder / "Recordings", input, output,
                [] { return std::optional<std::string>("Account Name"); }};
    }

    // The failure line of a command that failed, or none when it succeeded.
    template <class Command>
    std::optional<std::string> failure(Command command) {
        LogCapture log;
        try {
            command();
        } catch (const SilentExit& exit) {
            EXPECT_EQ(exit.code, 1);
            return log.lines().empty() ? "" : log.lines().back();
        }
        return std::nullopt;
    }

    void setup() {
        input.clear();
        input.str("SK\n");
        TeamCommand::setup(context(), {.endpoint = bucket.baseURL(), .bucket = "team", .accessKey = "AK"});
    }

    TemporaryFolder folder;
    std::filesystem::path settingsFile = folder / "settings.json";
    FaultHTTPServer bucket{[](const std::string&, const std::string&, int) -> FaultHTTPServer::Reply {
        return {200, "<ListBucketResult><Key>orvel/.orvel-check</Key></ListBucketResult>"};
    }};
    MemoryKeychain keychain;
    std::istringstream input;
    std::ostringstream output;
    ManualMainQueue queue;
    HttpSession session{queue};
};

// A command whose settings cannot be saved fails with why instead of its ✓ line, and leaves
// the keyring as it found it: keys there for a bucket no settings name would be left alone.
TEST_F(TeamStorageCommandTests, setupAndForgetFailWhenTheSettingsCannotBeSaved) {
    struct Case {
        const char* name;
        std::optional<TeamKeychain::Keys> former;
    };
    const Case cases[] = {{"no keys before", std::nullopt}, {"other keys before", TeamKeychain::Keys{"old", "keys"}}};
    putFolderInTheWay(settingsFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamKeychain(keychain).deleteKeys();
        if (c.former) TeamKeychain(keychain).saveKeys(*c.former);
        output.str("");
        const auto failed = failure([&] { setup(); });
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->starts_with("could not save the settings: ")) << *failed;
        EXPECT_EQ(output.str(), "");
        EXPECT_EQ(TeamKeychain(keychain).keys(), c.former);
    }

    // Forget saves the settings first: keys stay for the bucket the settings still name.
    const auto forgot = failure([&] { TeamCommand::forget(context()); });
    ASSERT_TRUE(forgot);
    EXPECT_TRUE(forgot->starts_with("could not save the settings: ")) << *forgot;
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(TeamKeychain(keychain).keys(), (TeamKeychain::Keys{"old", "keys"}));

    // Once they can be saved, both say so.
    std::filesystem::remove_all(settingsFile);
    EXPECT_EQ(failure([&] { setup(); }), std::nullopt);
    EXPECT_TRUE(output.str().starts_with("✓ team storage: team at ")) << output.str();
    EXPECT_EQ(TeamKeychain(keychain).keys(), (TeamKeychain::Keys{"AK", "SK"}));
    EXPECT_EQ(SettingsStore(settingsFile).current().team.bucket, "team");
    EXPECT_EQ(failure([&] { TeamCommand::forget(context()); }), std::nullopt);
    EXPECT_EQ(TeamKeychain(keychain).keys(), std::nullopt);
}

} // namespace
} // namespace tovrin
