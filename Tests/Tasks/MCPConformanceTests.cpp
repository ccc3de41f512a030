// Our MCP client in a client scenario of @modelcontextprotocol/conformance (pinned in
// Tests/Peers). A scenario's own verdict passes even when nothing connects, so the test
// reads the checks the scenario wrote and requires its named check to have succeeded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

const fs::path runner = fs::path(TOVRIN_SOURCE_DIR) / "Tests/Peers/node_modules/@modelcontextprotocol/conformance/dist/index.js";

std::optional<Json> checksOf(const fs::path& folder) {
    if (!fs::exists(folder / "results")) return std::nullopt;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "results")) {
        if (entry.path().filename() == "checks.json") return json::parse(*readFile(entry.path()));
    }
    return std::nullopt;
}

TEST(MCPConformance, ourClientPassesTheInitializeAndToolCallScenarios) {
    if (access("/usr/bin/node", X_OK) != 0 || !fs::exists(runner)) {
        GTEST_SKIP() << "the MCP conformance runner is not installed (scripts/install-deps installs it into Tests/Peers)";
    }
    struct Case {
        const char* scenario;
        const char* check;
    };
    // The "tools_call" scenario's server connects one server object to a new transport per
    // request, which newer MCP SDKs (1.32 among them) refuse; Tests/Peers gives the runner the SDK
    // it was built with, so every request after the first reaches the tool.
    const Case cases[] = {{"initialize", "mcp-client-initialization"}, {"tools_call", "tool-add-numbers"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        TemporaryFolder folder;
        const fs::path script = folder.path() / "run.sh";
        std::ofstream(script) << "#!/bin/sh\ncd " << folder.path().string() << " && exec /usr/bin/node " << runner.string()
                              << " client --command " << TOVRIN_MCP_CONFORMANCE_CLIENT << " --scenario " << c.scenario << " --output-dir " << (folder.path() / "results").string() << "\n";
        fs::permissions(script, fs::perms::owner_all);
        BackgroundProcess process(script, {}, {}, folder.path());
        ASSERT_TRUE(process.wait(std::chrono::seconds(60))) << process.output() << process.error();
        const auto checks = checksOf(folder.path());
        ASSERT_TRUE(checks) << process.output() << process.error();
        bool succeeded = false;
        for (const Json& check : *checks) {
            if (check.value("id", "") == c.check) succeeded = check.value("status", "") == "SUCCESS";
        }
        EXPECT_TRUE(succeeded) << checks->dump(2);
    }
}

} // namespace
} // namespace tovrin
