// The MCP client against a real server: @modelcontextprotocol/server-everything, pinned in
// Tests/Peers and installed by scripts/install-deps, over stdio and streamable HTTP.
#include <gtest/gtest.h>
#include <unistd.h>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"
#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "OrvelCore/Tasks/MCPTaskCreation.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/LoopbackPort.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path serverScript = fs::path(TOVRIN_SOURCE_DIR) / "Tests/Peers/node_modules/@modelcontextprotocol/server-everything/dist/index.js";

std::optional<fs::path> node() {
    for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"}) {
        if (access(candidate, X_OK) == 0) return fs::path(candidate);
    }
    return std::nullopt;
}

#define REQUIRE_PEER()                                                                                                 \
    if (!node() || !fs::exists(serverScript))                                                                          \
    GTEST_SKIP() << "the MCP test server is not installed (scripts/install-deps installs it into Tests/Peers)"

MCPServerConfig everythingOverStdio() {
    MCPServerConfig config = MCPServerConfig::make("Everything");
    config.transport = MCPServerConfig::Transport::stdio;
    config.command = node()->string();
    config.arguments = {serverScript.string(), "stdio"};
    return config;
}

MCPTaskValues task(std::string title) {
    MCPTaskValues values;
    values.title = std::move(title);
    values.link = "tovrin://recordings/open?id=r";
    return values;
}

class MCPServerTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    MemoryKeychain keychain;
};

TEST_F(MCPServerTest, overStdioItInitialisesListsAndSums) {
    REQUIRE_PEER();
    auto client = MCPTaskCreation::connect(queue, keychain, everythingOverStdio(), std::nullopt, std::nullopt);
    EXPECT_EQ(client->serverName(), "mcp-servers/everything");
    const auto tools = client->listTools().tools;
    const auto sum = std::find_if(tools.begin(), tools.end(), [](const MCPTool& tool) { return tool.name == "get-sum"; });
    ASSERT_NE(sum, tools.end());
    ASSERT_EQ(sum->inputs.size(), 2u);
    EXPECT_EQ(sum->inputs[0].name, "a");
    EXPECT_EQ(sum->inputs[0].type, "number");
    EXPECT_TRUE(sum->inputs[1].required);

    MCPServerConfig config = everythingOverStdio();
    config.createTool = "get-sum";
    config.createFields = {{"a", {MCPField::Source::fixed, "2"}}, {"b", {MCPField::Source::fixed, "3"}}};
    const auto made = MCPTaskCreation::createOver(*client, config, {task("Add")}, {});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].title, "Add");

    // Sent as texts, without the listing's types, the server refuses the call.
    try {
        client->callTool("get-sum", {{"a", "2"}, {"b", "3"}});
        ADD_FAILURE() << "no error";
    } catch (const MCPError& error) {
        EXPECT_EQ(error.errorCase(), MCPError::Case::server);
    }
    EXPECT_EQ(client->callTool("get-sum", {{"a", 2}, {"b", 3}}).text, "The sum of 2 and 3 is 5.");
}

TEST_F(MCPServerTest, echoCreatesEachTaskInOrderAndReportsIt) {
    REQUIRE_PEER();
    MCPServerConfig config = everythingOverStdio();
    config.createTool = "echo";
    config.createFields = {{"message", {MCPField::Source::title, ""}}};
    config.linkPattern = "https://tracker.example/board";
    auto client = MCPTaskCreation::connect(queue, keychain, config, std::nullopt, std::nullopt);
    std::vector<std::size_t> reported;
    const auto made = MCPTaskCreation::createOver(*client, config, {task("First"), task("Second"), task("Third")},
                                                  [&](std::size_t index, const CreatedTask&) { reported.push_back(index); });
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2}));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].title, "Second");
    EXPECT_EQ(made[2].url, "https://tracker.example/board");
}

TEST_F(MCPServerTest, theChildSeesOnlyTheKeptConfiguredAndKeyringVariables) {
    REQUIRE_PEER();
    ScopedEnvironment environment({{"HTTPS_PROXY", "http://proxy.example:3128"}, {"MY_TOKEN", "t0ken"}});
    MCPServerConfig config = everythingOverStdio();
    config.environment = {{"API_KEY", ""}, {"REGION", "eu"}, {"bearer_token_env_var", "MY_TOKEN"}};
    MCPSecrets::save(keychain, "from-keyring", config.id, "env:API_KEY");
    auto client = MCPTaskCreation::connect(queue, keychain, config, std::nullopt, std::nullopt);
    const Json shown = json::parse(client->callTool("get-env", Json::object()).text);
    EXPECT_EQ(shown.value("API_KEY", ""), "from-keyring");
    EXPECT_EQ(shown.value("REGION", ""), "eu");
    EXPECT_FALSE(shown.contains("HTTPS_PROXY"));
    EXPECT_FALSE(shown.contains("bearer_token_env_var"));
    EXPECT_FALSE(shown.contains("MY_TOKEN"));
    EXPECT_TRUE(shown.contains("PATH"));
}

TEST_F(MCPServerTest, overStreamableHTTPTheSessionIsKeptAndARequestWithoutItRefused) {
    REQUIRE_PEER();
    TemporaryFolder folder;
    const int port = freeLoopbackPort();
    BackgroundProcess server(*node(), {serverScript.string(), "streamableHttp"}, {{"PORT", std::to_string(port)}}, folder.path());
    ASSERT_TRUE(server.waitForError("listening")) << server.output() << server.error();

    MCPServerConfig config = MCPServerConfig::make("Everything");
    config.url = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    config.createTool = "echo";
    config.createFields = {{"message", {MCPField::Source::title, ""}}};
    auto client = MCPTaskCreation::connect(queue, keychain, config, std::nullopt, std::nullopt);
    EXPECT_EQ(client->serverName(), "mcp-servers/everything");
    auto& http = dynamic_cast<MCPHTTPTransport&>(client->transport());
    ASSERT_TRUE(http.session);
    EXPECT_EQ(MCPTaskCreation::createOver(*client, config, {task("Over HTTP")}, {}).at(0).title, "Over HTTP");

    // Without the session the server refuses the request.
    MCPHTTPTransport stranger(config.url, {});
    try {
        stranger.send(R"({"id":1,"jsonrpc":"2.0","method":"tools/list","params":{}})", true);
        ADD_FAILURE() << "no error";
    } catch (const MCPError& error) {
        EXPECT_EQ(error, MCPError::transport("HTTP 400"));
    }
}

TEST_F(MCPServerTest, aConnectThatCannotStartSaysWhy) {
    MCPServerConfig stdio;
    stdio.transport = MCPServerConfig::Transport::stdio;
    stdio.command = "no-such-tool";
    try {
        MCPTaskCreation::connect(queue, keychain, stdio, std::nullopt, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const MCPError& error) {
        EXPECT_EQ(error.userMessage(), "Couldn\u2019t reach the server: no-such-tool not found");
    }
    MCPServerConfig http;
    http.url = "ftp://files.example";
    try {
        MCPTaskCreation::connect(queue, keychain, http, std::nullopt, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const MCPError& error) {
        EXPECT_EQ(error.userMessage(), "Couldn\u2019t reach the server: Not a URL");
    }
}

} // namespace
} // namespace tovrin
