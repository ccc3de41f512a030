#include "OrvelCore/Tasks/MCPImport.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> names(const std::vector<MCPImport::Found>& found) {
    std::vector<std::string> result;
    for (const auto& candidate : found) result.push_back(candidate.app + ": " + candidate.config.name);
    return result;
}

TEST(MCPImport, readsTheThreeApplicationsUnderAHomeFolder) {
    TemporaryFolder home;
    EXPECT_TRUE(MCPImport::candidates(home.path()).empty());
    write(home.path() / ".claude.json", R"({
        "mcpServers": {"zeta": {"command": "npx", "args": ["-y", "zeta-mcp"], "env": {"TOKEN": "secret"}},
                       "alpha": {"url": "https://alpha.example/mcp", "command": "ignored", "headers": {"X-Key": "k", "Authorization": "a"}},
                       "shared": {"url": "https://root.example"}},
        "projects": {")" + home.path().string() + R"(": {"mcpServers": {"shared": {"url": "https://project.example"}, "extra": {"url": 5, "command": "run"}}},
                     "/elsewhere": {"mcpServers": {"other": {"command": "x"}}}}})");
    write(home.path() / ".codex/config.toml", "# servers\n[mcp_servers.linear_server]\nurl = \"https://linear.example/mcp\"\n"
                                              "bearer_token_env_var = \"LINEAR_TOKEN\"\nhttp_headers = { \"X-Team\" = \"eng\" }\n"
                                              "[mcp_servers.\"my.tool\"]\ncommand = \"tool\"\n"
                                              "[mcp_servers.files]\ncommand = \"files-mcp\"\nenv = { ROOT = \"/x\", MODE = \"ro\" }\n"
                                              "[mcp_servers.files.env]\nEXTRA = \"1\"\n[other]\ncommand = \"no\"\n");
    write(home.path() / ".config/Claude/claude_desktop_config.json", R"({"mcpServers": {"my server": {"command": "GitHub"}}})");
    const auto found = MCPImport::candidates(home.path());
    EXPECT_EQ(names(found), (std::vector<std::string>{"Claude Code: Alpha", "Claude Code: Extra", "Claude Code: Shared", "Claude Code: Zeta",
                                                      "Codex: Linear Server", "Codex: Files", "Claude Desktop: My Server"}));
    EXPECT_EQ(found[0].config.headerNames, (std::vector<std::string>{"Authorization", "X-Key"}));
    EXPECT_EQ(found[0].headerValues.at("X-Key"), "k");
    EXPECT_EQ(found[1].config.transport, MCPServerConfig::Transport::stdio);
    EXPECT_EQ(found[2].config.url, "https://root.example");
    EXPECT_EQ(found[3].config.environment, (std::map<std::string, std::string>{{"TOKEN", ""}}));
    EXPECT_EQ(found[3].config.arguments, (std::vector<std::string>{"-y", "zeta-mcp"}));
    EXPECT_EQ(found[4].config.headerNames, (std::vector<std::string>{"Authorization", "X-Team"}));
    EXPECT_EQ(found[4].headerValues.at("bearer_token_env_var"), "LINEAR_TOKEN");
    EXPECT_EQ(found[5].config.environment, (std::map<std::string, std::string>{{"EXTRA", ""}, {"MODE", ""}, {"ROOT", ""}}));
}

TEST(MCPImport, brokenFilesAddNothing) {
    const char* cases[] = {"{not json", "[1, 2]", "\xff\xfe{}", R"({"mcpServers": []})", R"({"mcpServers": {"a": "text"}})"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TemporaryFolder home;
        write(home.path() / ".claude.json", text);
        write(home.path() / ".codex/config.toml", std::string("[mcp_servers.a]\ncommand = \"\xff\"\n"));
        write(home.path() / ".config/Claude/claude_desktop_config.json", text);
        EXPECT_TRUE(MCPImport::candidates(home.path()).empty());
    }
}

TEST(MCPImport, capitalisesNamesWordByWord) {
    const auto found = MCPImport::server("gitHub tools", nlohmann::json{{"command", "x"}}, "Codex");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->config.name, "Github Tools");
    EXPECT_FALSE(MCPImport::server("none", nlohmann::json{{"url", 3}}, "Codex"));
}

} // namespace
} // namespace tovrin
