// A small MCP client of ours for the conformance scenarios: the runner passes the server's
// address as the last argument and the scenario's name in MCP_CONFORMANCE_SCENARIO.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "OrvelCore/Tasks/MCPClient.hpp"
#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/MCPTaskValues.hpp"

int main(int argc, char** argv) {
    using namespace tovrin;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SERVER-URL\n", argv[0]);
        return 2;
    }
    const char* scenario = std::getenv("MCP_CONFORMANCE_SCENARIO");
    try {
        MCPClient client(std::make_unique<MCPHTTPTransport>(argv[argc - 1], std::map<std::string, std::string>{}));
        client.initialize();
        const auto tools = client.listTools().tools;
        if (scenario && std::string(scenario) == "tools_call") {
            for (const MCPTool& tool : tools) {
                if (tool.name != "add_numbers") continue;
                // Fixed texts, sent as the numbers the tool's schema asks for.
                MCPTaskValues values;
                const Json arguments = values.arguments({{"a", {MCPField::Source::fixed, "2"}}, {"b", {MCPField::Source::fixed, "3"}}}, tool);
                std::printf("%s\n", client.callTool(tool.name, arguments).text.c_str());
            }
        }
        std::printf("server: %s, %zu tools\n", client.serverName().value_or("?").c_str(), tools.size());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
