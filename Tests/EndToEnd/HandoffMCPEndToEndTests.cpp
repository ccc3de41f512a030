// The tasks of a recording sent through the hand-off controller to a real MCP server (the
// everything server of Tests/Peers, its echo tool standing in for a tracker's create tool),
// recorded in recording.json, and not sent twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/HandoffActions/HandoffWiring.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "EndToEnd/HandoffFixture.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

const fs::path everythingServer =
    fs::path(TOVRIN_SOURCE_DIR) / "Tests/Peers/node_modules/@modelcontextprotocol/server-everything/dist/index.js";

std::optional<fs::path> node() {
    for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"}) {
        if (access(candidate, X_OK) == 0) return fs::path(candidate);
    }
    return std::nullopt;
}

TEST(HandoffMCPEndToEnd, sentTasksAreRecordedInTheRecordingAndAResendSaysSo) {
    if (!node() || !fs::exists(everythingServer)) {
        GTEST_SKIP() << "the MCP test server is not installed (scripts/install-deps installs it into Tests/Peers)";
    }
    TemporaryFolder folder;
    SettingsStore settings(folder.path() / "settings.json");
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    server.transport = MCPServerConfig::Transport::stdio;
    server.command = node()->string();
    server.arguments = {everythingServer.string(), "stdio"};
    server.createTool = "echo";
    server.createFields = {{"message", {MCPField::Source::title, ""}}};
    server.linkPattern = "https://tracker.example/board";
    Settings changed = settings.current();
    changed.integrations.mcpServers = {server};
    settings.save(changed);
    // The server's name and settings come back from the file, as the application reads them.
    ASSERT_EQ(settings.current().integrations.mcpServers.size(), 1u);
    ASSERT_TRUE(settings.current().integrations.mcpServers.front().isReady());

    RecordingLibrary library{folder.path() / "recordings"};
    const RecordingInfo info = weeklySyncRecording(library);
    const auto contextOf = [&] { return weeklySyncContext(library, info.id); };

    ManualMainQueue queue;
    EngineHost host = EngineHost::current(queue);
    host.scratchParent = folder.path();
    host.openInTerminal = nullptr;
    MemoryKeychain keychain;
    HandoffController controller(queue, HandoffWiring::taskSystems(settings, keychain));
    HandoffWiring::connect(controller, settings, host, keychain);
    controller.onSent = sentTasksWrittenTo(library, info.id);

    const HandoffAction send = HandoffAction::mcp(server.id);
    controller.perform(send, contextOf(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(controller.sending());
    queue.runUntil([&] { return !controller.sending(); });
    ASSERT_TRUE(controller.status());
    EXPECT_EQ(controller.status()->text, "2 tasks created in Tracker");
    const RecordingInfo stored = *library.load(info.id);
    ASSERT_EQ(stored.sentTasks.size(), 2u);
    const auto& shipped = stored.sentTasks.at("Ship the export").front();
    EXPECT_EQ(shipped.targetID, "mcp:" + server.id);
    EXPECT_EQ(shipped.target, "Tracker");
    EXPECT_EQ(shipped.time, 42);
    EXPECT_EQ(shipped.url, "https://tracker.example/board");
    EXPECT_EQ(stored.sentTasks.at("Write the release note").front().title, "Write the release note");

    controller.perform(send, contextOf(), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(controller.status()->text, "Already in Tracker");
    EXPECT_FALSE(controller.sending()) << "nothing is sent again";
    EXPECT_EQ(library.load(info.id)->sentTasks.size(), 2u);
}

} // namespace
} // namespace tovrin
