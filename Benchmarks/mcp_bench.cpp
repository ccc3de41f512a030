// MCP calls per transport, ours beside the MCP SDK's own client, against the everything
// server pinned in Tests/Peers: 500 sequential echo calls, then one call with a 2 MB
// argument (the median of seven). Prints one line per transport and client:
//   transport=stdio client=ours per_call_ms=0.41 big_call_ms=35.2
// and the ratio of ours to the SDK's. Needs Node.js and scripts/install-deps's peers.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/MCPStdioTransport.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/LoopbackPort.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace {

using namespace tovrin;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int callCount = 500;
constexpr std::size_t bigSize = 2 * 1024 * 1024;
// One big call is at the mercy of whatever else the machine does: the median of a few is the figure.
constexpr int bigCallCount = 7;

struct Figures {
    double perCallMs = 0;
    double bigCallMs = 0;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures timeOurs(MCPClient& client) {
    client.initialize();
    for (int i = 0; i < 5; ++i) client.callTool("echo", {{"message", "warm"}});
    auto start = Clock::now();
    for (int i = 0; i < callCount; ++i) client.callTool("echo", {{"message", "call " + std::to_string(i)}});
    Figures figures;
    figures.perCallMs = millisecondsSince(start) / callCount;
    const std::string big(bigSize, 'x');
    std::vector<double> bigCalls;
    for (int i = 0; i < bigCallCount; ++i) {
        start = Clock::now();
        client.callTool("echo", {{"message", big}});
        bigCalls.push_back(millisecondsSince(start));
    }
    std::sort(bigCalls.begin(), bigCalls.end());
    figures.bigCallMs = bigCalls[bigCalls.size() / 2];
    return figures;
}

Figures timeSDK(const fs::path& peers, const std::string& mode, const std::string& target) {
    const std::string command = "node " + (fs::path(TOVRIN_BENCH_DIR) / "mcp_sdk_client.mjs").string() + " " + peers.string() +
                                " " + mode + " " + target + " " + std::to_string(callCount) + " " + std::to_string(bigSize) + " " +
                                std::to_string(bigCallCount);
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pipe) ::pclose(pipe);
    const Json figures = Json::parse(output, nullptr, false);
    if (!figures.is_object()) {
        std::fprintf(stderr, "the SDK client gave no figures: %s\n", output.c_str());
        return {};
    }
    return {figures.value("perCallMs", 0.0), figures.value("bigCallMs", 0.0)};
}

void report(const std::string& transport, const Figures& ours, const Figures& sdk) {
    std::printf("transport=%s client=ours per_call_ms=%.3f big_call_ms=%.1f\n", transport.c_str(), ours.perCallMs, ours.bigCallMs);
    std::printf("transport=%s client=sdk per_call_ms=%.3f big_call_ms=%.1f\n", transport.c_str(), sdk.perCallMs, sdk.bigCallMs);
    if (sdk.perCallMs > 0 && sdk.bigCallMs > 0) {
        std::printf("transport=%s ratio_per_call=%.2f ratio_big_call=%.2f\n", transport.c_str(), ours.perCallMs / sdk.perCallMs,
                    ours.bigCallMs / sdk.bigCallMs);
    }
}

} // namespace

int main() {
    const fs::path peers = fs::path(TOVRIN_SOURCE_ROOT) / "Tests/Peers";
    const fs::path server = peers / "node_modules/@modelcontextprotocol/server-everything/dist/index.js";
    if (!fs::exists(server) || access("/usr/bin/node", X_OK) != 0) {
        std::fprintf(stderr, "mcp_bench: the everything server is not installed (scripts/install-deps)\n");
        return 1;
    }
    ManualMainQueue queue;
    {
        MCPClient client(std::make_unique<MCPStdioTransport>(queue, "/usr/bin/node", std::vector<std::string>{server.string(), "stdio"},
                                                             std::map<std::string, std::string>{}));
        const Figures ours = timeOurs(client);
        report("stdio", ours, timeSDK(peers, "stdio", server.string()));
    }
    TemporaryFolder folder;
    const int port = freeLoopbackPort();
    BackgroundProcess http("/usr/bin/node", {server.string(), "streamableHttp"}, {{"PORT", std::to_string(port)}}, folder.path());
    if (!http.waitForError("listening")) {
        std::fprintf(stderr, "mcp_bench: the HTTP server did not start\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    MCPClient client(std::make_unique<MCPHTTPTransport>(url, std::map<std::string, std::string>{}));
    const Figures ours = timeOurs(client);
    report("http", ours, timeSDK(peers, "http", url));
    return 0;
}
