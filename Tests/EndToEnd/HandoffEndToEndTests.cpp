// The tasks of a recording sent through the hand-off controller to the Linear double with
// the token in the desktop's real keyring, recorded in recording.json, and not sent twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/HandoffActions/HandoffWiring.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TaskServiceDoubles.hpp"
#include "Support/TemporaryFolder.hpp"
#include "EndToEnd/HandoffFixture.hpp"

namespace tovrin {
namespace {

TEST(HandoffEndToEnd, sentTasksAreRecordedInTheRecordingAndAResendSaysSo) {
    if (!std::getenv("TOVRIN_TEST_KEYRING")) {
        GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
    }
    TemporaryFolder folder;
    ScriptedHTTPSServer server(folder.path());
    const std::string base = server.baseURL();
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", server.authorityFile().string()}, {"TOVRIN_LINEAR_URL", base + "/graphql"}});
    SecretServiceKeychain keychain;
    const std::string token = "handoff-e2e-" + std::to_string(::getpid());
    TaskTokens::save(keychain, token, TaskTarget::linear);
    server.setHandler(TaskServiceDoubles::linear(base, token));

    SettingsStore settings(folder.path() / "settings.json");
    Settings changed = settings.current();
    changed.integrations.linearTeamID = "T1";
    settings.save(changed);

    RecordingLibrary library{folder.path() / "recordings"};
    const RecordingInfo info = weeklySyncRecording(library);
    const auto contextOf = [&] { return weeklySyncContext(library, info.id); };

    ManualMainQueue queue;
    HandoffController controller(queue, HandoffWiring::taskSystems(settings, keychain));
    controller.onSent = sentTasksWrittenTo(library, info.id);

    controller.sendTasks(TaskTarget::linear, contextOf(), std::nullopt);
    queue.runUntil([&] { return !controller.sending(); });
    ASSERT_TRUE(controller.status());
    EXPECT_EQ(controller.status()->text, "2 tasks created in Linear");
    const RecordingInfo stored = *library.load(info.id);
    ASSERT_EQ(stored.sentTasks.size(), 2u);
    EXPECT_EQ(stored.sentTasks.at("Ship the export").front().targetID, "linear");
    EXPECT_EQ(stored.sentTasks.at("Ship the export").front().time, 42);
    EXPECT_TRUE(stored.sentTasks.at("Write the release note").front().url);

    controller.sendTasks(TaskTarget::linear, contextOf(), std::nullopt);
    EXPECT_EQ(controller.status()->text, "Already in Linear");
    EXPECT_FALSE(controller.sending());
    TaskTokens::remove(keychain, TaskTarget::linear);
}

} // namespace
} // namespace tovrin
