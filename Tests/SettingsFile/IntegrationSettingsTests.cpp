#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

IntegrationSettings section(const char* text) {
    return Settings::decode(std::string(R"({"integrations": )") + text + "}").integrations;
}

TEST(IntegrationSettings, anAbsentOrEmptySectionGivesTheDefaultsAndTheDefaultsWriteEveryMember) {
    EXPECT_EQ(Settings::decode("{}").integrations, IntegrationSettings{});
    EXPECT_EQ(section("{}"), IntegrationSettings{});
    EXPECT_EQ(IntegrationSettings{}.toJson(), json::parse(R"({
        "linearTeamID": "", "linearTeamName": "", "jira": {}, "asana": {}, "notion": {},
        "mcpServers": [], "agentFolder": ""})"));
}

TEST(IntegrationSettings, aWrongTypeInsideATaskSystemRecordCostsOnlyThatField) {
    const auto settings = section(R"({
        "jira": {"site": 7, "email": "a@b.c", "projectID": "10000", "bugTypeID": null},
        "notion": "not a record",
        "asana": {"projectID": "P", "user": ["x"]},
        "linearTeamID": "T"})");
    EXPECT_EQ(settings.jira.site, "");
    EXPECT_EQ(settings.jira.email, "a@b.c");
    EXPECT_EQ(settings.jira.projectID, "10000");
    EXPECT_EQ(settings.notion, NotionSettings{});
    EXPECT_EQ(settings.asana.projectID, "P");
    EXPECT_EQ(settings.asana.user, "");
    EXPECT_EQ(settings.linearTeamID, "T");
}

TEST(IntegrationSettings, aWrongTypeOfASectionMemberFailsTheWholeDocument) {
    const char* cases[] = {
        R"({"linearTeamID": 5})",
        R"({"linearTeamName": true})",
        R"({"agentFolder": ["~"]})",
        R"({"mcpServers": {}})",
        R"({"mcpServers": [{"transport": "ws"}]})",
        R"({"mcpServers": [{"createFields": {"title": {"source": "title"}}}]})",
        R"({"mcpServers": [{"createFields": {"title": {"source": "Title", "value": ""}}}]})",
        R"({"mcpServers": [{"headerNames": ["A", 1]}]})",
        R"({"mcpServers": [{"environment": {"A": 1}}]})",
        R"([])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(section(text), DecodingError);
    }
}

TEST(IntegrationSettings, anEmptiedFieldDisappearsFromItsRecordAndReadsBackEmpty) {
    auto settings = section(R"({"asana": {"projectID": "P", "sectionID": "S"}})");
    settings.asana.sectionID.clear();
    const Json written = settings.toJson();
    EXPECT_EQ(written["asana"], json::parse(R"({"projectID": "P"})"));
    EXPECT_EQ(IntegrationSettings::fromJson(written).asana.sectionID, "");
}

TEST(IntegrationSettings, membersThisVersionDoesNotKnowAreWrittenBack) {
    const auto settings = section(R"({"future": {"a": 1}, "asana": {"projectID": "P", "colour": "teal"}})");
    const Json written = settings.toJson();
    EXPECT_EQ(written["future"], json::parse(R"({"a": 1})"));
    EXPECT_EQ(written["asana"]["colour"], "teal");
    EXPECT_EQ(IntegrationSettings::fromJson(written), settings);
}

TEST(IntegrationSettings, equalityLooksAtEveryFieldAndTheServerOrder) {
    IntegrationSettings left;
    IntegrationSettings right;
    right.notion.statusProperty = "Status";
    EXPECT_NE(left, right);
    left.mcpServers = {MCPServerConfig::make("A"), MCPServerConfig::make("B")};
    right = left;
    std::swap(right.mcpServers[0], right.mcpServers[1]);
    EXPECT_NE(left, right);
}

TEST(IntegrationSettings, survivesASaveAndALoadThroughTheSettingsStore) {
    TemporaryFolder folder;
    const auto file = folder.path() / "settings.json";
    std::vector<std::string> problems;
    Settings settings;
    settings.integrations.linearTeamID = "T1";
    settings.integrations.jira.site = "acme";
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    server.transport = MCPServerConfig::Transport::stdio;
    server.command = "npx";
    server.arguments = {"-y", "tracker-mcp"};
    server.environment = {{"API_KEY", ""}};
    server.createTool = "create_task";
    server.createFields = {{"title", {MCPField::Source::title, ""}}, {"priority", {MCPField::Source::fixed, "2"}}};
    settings.integrations.mcpServers = {server};
    {
        SettingsStore store(file, [&](const std::string& text) { problems.push_back(text); });
        store.save(settings);
    }
    SettingsStore reloaded(file, [&](const std::string& text) { problems.push_back(text); });
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(reloaded.current().integrations, settings.integrations);
    const Json written = json::parse(*readFile(file));
    EXPECT_EQ(written["integrations"]["mcpServers"][0]["createFields"]["priority"],
              json::parse(R"({"source": "fixed", "value": "2"})"));
}

TEST(MCPServerConfig, anEmptyEntryReadsAsANewServerThatIsNotReady) {
    const auto first = MCPServerConfig::fromJson(Json::object());
    const auto second = MCPServerConfig::fromJson(Json::object());
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "MCP");
    EXPECT_EQ(first.transport, MCPServerConfig::Transport::http);
    EXPECT_FALSE(first.isReady());
}

TEST(MCPServerConfig, readinessAndAddress) {
    struct Case {
        const char* name;
        MCPServerConfig::Transport transport;
        const char* url;
        const char* command;
        std::vector<std::string> arguments;
        const char* createTool;
        bool ready;
        const char* address;
    };
    using enum MCPServerConfig::Transport;
    const Case cases[] = {
        {"package runner", stdio, "", "npx", {"-y", "tracker-mcp"}, "create", true, "npx -y tracker-mcp"},
        {"a command of one space counts", stdio, "", " ", {}, "create", true, " "},
        {"no command", stdio, "", "", {}, "create", false, ""},
        {"full https URL", http, "https://mcp.example.com/mcp", "", {}, "create", true, "mcp.example.com"},
        {"host and port read as a scheme", http, "localhost:8080", "", {}, "create", true, "localhost:8080"},
        {"empty URL", http, "", "", {}, "create", false, ""},
        {"URL with a blank", http, "https://a b", "", {}, "create", false, "https://a b"},
        {"no create tool", http, "https://mcp.example.com", "", {}, "", false, "mcp.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPServerConfig config;
        config.transport = c.transport;
        config.url = c.url;
        config.command = c.command;
        config.arguments = c.arguments;
        config.createTool = c.createTool;
        EXPECT_EQ(config.isReady(), c.ready);
        EXPECT_EQ(config.address(), c.address);
    }
}

TEST(MCPServerConfig, writesEveryKeyAndReadsBackEqual) {
    MCPServerConfig config = MCPServerConfig::make("Tracker");
    config.attachFields = {{"data", {MCPField::Source::evidenceBase64, ""}}};
    const Json written = config.toJson();
    EXPECT_EQ(written.size(), 13u);
    EXPECT_EQ(written["transport"], "http");
    EXPECT_EQ(written["attachFields"]["data"]["source"], "evidenceBase64");
    EXPECT_EQ(MCPServerConfig::fromJson(written), config);
}

} // namespace
} // namespace tovrin
