#include "OrvelCore/Settings/IntegrationsSection.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Settings/MCPServerEditor.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "Support/BackgroundWork.hpp"
#include "Support/FolderInTheWay.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/ScriptedHTTPSServer.hpp"
#include "Support/TaskServiceDoubles.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Answer = ScriptedHTTPSServer::Answer;

Answer teamsAnswer(const std::vector<LinearClient::Team>& teams) {
    Json nodes = Json::array();
    for (const auto& team : teams) nodes.push_back({{"id", team.id}, {"name", team.name}, {"key", team.key}});
    return Answer{200, Json{{"data", {{"teams", {{"nodes", nodes}}}}}}.dump()};
}

class IntegrationsSectionTest : public ::testing::Test {
protected:
    IntegrationsSectionTest() { fs::create_directories(home); }
    ~IntegrationsSectionTest() override { settleBackgroundWork(queue); }

    void serveTeams(std::vector<LinearClient::Team> teams, std::string key = "lin_api_good") {
        server.setHandler([teams, key](const ScriptedHTTPSServer::Request& request) {
            if (request.header("Authorization") != key)
                return Answer{401, R"({"errors": [{"message": "Authentication required", "extensions": {"code": "AUTHENTICATION_ERROR"}}]})"};
            return teamsAnswer(teams);
        });
    }

    IntegrationsSection& section(std::optional<bool> preview = std::nullopt) {
        if (!m_section)
            m_section = std::make_unique<IntegrationsSection>(
                IntegrationsSection::Services{store, keychain, queue, home, home / ".config", preview});
        return *m_section;
    }

    void settle() { settleBackgroundWork(queue); }
    const IntegrationSettings& stored() const { return store.current().integrations; }
    void storeServers(std::vector<MCPServerConfig> servers) {
        Settings settings = store.current();
        settings.integrations.mcpServers = std::move(servers);
        store.save(settings);
    }

    TemporaryFolder folder;
    fs::path home = folder.path() / "home";
    ScriptedHTTPSServer server{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", server.authorityFile().string()},
                                   {"TOVRIN_LINEAR_URL", server.baseURL() + "/graphql"}}};
    ManualMainQueue queue;
    MemoryKeychain keychain;
    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
    std::unique_ptr<IntegrationsSection> m_section;
};

TEST_F(IntegrationsSectionTest, aBlankKeyCannotConnect) {
    auto& page = section();
    page.load();
    EXPECT_FALSE(page.connected());
    EXPECT_EQ(page.linearDetail(), "A personal API key, from Linear\u2019s Settings \u203a Security & access");
    for (const char* typed : {"", "   ", " \t "}) {
        page.setKey(typed);
        EXPECT_FALSE(page.canConnect()) << '"' << typed << '"';
        page.connect();
        EXPECT_FALSE(page.checking());
    }
    page.setKey(" k ");
    EXPECT_TRUE(page.canConnect());
}

TEST_F(IntegrationsSectionTest, aKeyIsTrimmedCheckedThenStoredAndTheOnlyTeamChosen) {
    serveTeams({{"T9", "Mobile", "MOB"}});
    Settings settings = store.current();
    settings.integrations.linearTeamID = "OLD";
    settings.integrations.linearTeamName = "Old team";
    store.save(settings);

    auto& page = section();
    page.setKey("  lin_api_good\n");
    page.connect();
    EXPECT_TRUE(page.checking());
    EXPECT_EQ(page.connectTitle(), "Checking\u2026");
    EXPECT_FALSE(page.canConnect());
    settle();

    EXPECT_FALSE(page.checking());
    EXPECT_TRUE(page.connected());
    EXPECT_EQ(page.key(), "");
    EXPECT_EQ(page.linearDetail(), "Connected");
    EXPECT_EQ(LinearClient::storedKey(keychain), "lin_api_good");
    EXPECT_EQ(stored().linearTeamID, "T9");
    EXPECT_EQ(page.teamMenuTitle(), "Mobile");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "lin_api_good");
}

TEST_F(IntegrationsSectionTest, withSeveralTeamsTheStoredOneStaysAndOtherwiseTheFirstIsChosen) {
    const std::vector<LinearClient::Team> teams{{"A", "Alpha", "AL"}, {"B", "Beta", "BE"}, {"C", "Gamma", "GA"}};
    serveTeams(teams);
    for (const std::string before : {"B", ""}) {
        SCOPED_TRACE(before);
        m_section.reset();
        Settings settings = store.current();
        settings.integrations.linearTeamID = before;
        settings.integrations.linearTeamName = before.empty() ? "" : "Beta";
        store.save(settings);
        auto& page = section();
        page.setKey("lin_api_good");
        page.connect();
        settle();
        EXPECT_EQ(page.teams(), teams);
        EXPECT_EQ(stored().linearTeamID, before.empty() ? "A" : "B");
        page.chooseTeam(teams[2]);
        EXPECT_EQ(stored().linearTeamName, "Gamma");
        EXPECT_EQ(page.teamMenuTitle(), "Gamma");
    }
}

TEST_F(IntegrationsSectionTest, aRefusedKeyIsNeverStoredAndAGoodOneClearsTheText) {
    serveTeams({{"T1", "Platform", "PLAT"}});
    auto& page = section();
    page.setKey("lin_api_wrong");
    page.connect();
    settle();
    EXPECT_FALSE(page.connected());
    EXPECT_EQ(page.key(), "lin_api_wrong");
    EXPECT_EQ(page.linearDetail(), "Linear refused the token: reconnect it in Settings");
    EXPECT_EQ(keychain.size(), 0u);

    page.setKey("lin_api_good");
    page.connect();
    settle();
    EXPECT_EQ(page.linearDetail(), "Connected");
}

TEST_F(IntegrationsSectionTest, aKeyringThatRefusesTheKeySaysSoAndStaysDisconnected) {
    serveTeams({{"T1", "Platform", "PLAT"}});
    keychain.failing = true;
    auto& page = section();
    page.setKey("lin_api_good");
    page.connect();
    settle();
    EXPECT_FALSE(page.connected());
    EXPECT_EQ(page.linearDetail(), "Couldn\u2019t save the token in the keyring: the keyring is not available");
    EXPECT_EQ(stored().linearTeamID, "");
}

TEST_F(IntegrationsSectionTest, loadPicksUpAStoredKeyAndDisconnectForgetsEverything) {
    serveTeams({{"T1", "Platform", "PLAT"}});
    LinearClient::storeKey(keychain, "lin_api_good");
    Settings settings = store.current();
    settings.integrations.linearTeamID = "T1";
    settings.integrations.linearTeamName = "Platform";
    store.save(settings);

    auto& page = section();
    page.load();
    EXPECT_TRUE(page.connected());
    EXPECT_FALSE(page.teamMenuEnabled()); // until the teams arrive
    settle();
    EXPECT_TRUE(page.teamMenuEnabled());

    page.disconnect();
    EXPECT_FALSE(page.connected());
    EXPECT_TRUE(page.teams().empty());
    EXPECT_EQ(LinearClient::storedKey(keychain), std::nullopt);
    EXPECT_EQ(stored().linearTeamID, "");
    EXPECT_EQ(stored().linearTeamName, "");
    EXPECT_EQ(page.teamMenuTitle(), "Choose a Team");
}

TEST_F(IntegrationsSectionTest, aPreviewShowsTheGivenStateWithoutAnyRequest) {
    LinearClient::storeKey(keychain, "lin_api_good");
    auto& page = section(false);
    page.load();
    EXPECT_FALSE(page.connected());
    EXPECT_TRUE(page.teamMenuEnabled());
    settle();
    EXPECT_TRUE(server.requests().empty());
}

MCPServerConfig commandServer(std::string name, std::string command, std::vector<std::string> arguments) {
    MCPServerConfig config = MCPServerConfig::make(std::move(name));
    config.transport = MCPServerConfig::Transport::stdio;
    config.command = std::move(command);
    config.arguments = std::move(arguments);
    return config;
}

TEST_F(IntegrationsSectionTest, identityKeysTellServersApartByHowTheyAreReached) {
    const auto a = commandServer("a", "npx", {"-y", "pkg"});
    const auto renamed = commandServer("other name", "npx", {"-y", "pkg"});
    const auto joined = commandServer("a", "npx", {"-y pkg"});
    EXPECT_EQ(IntegrationsSection::identityKey(a), "stdio npx\x1f-y\x1fpkg");
    EXPECT_EQ(IntegrationsSection::identityKey(a), IntegrationsSection::identityKey(renamed));
    EXPECT_NE(IntegrationsSection::identityKey(a), IntegrationsSection::identityKey(joined));
    MCPServerConfig http = MCPServerConfig::make("h");
    http.url = "https://mcp.example.com/mcp";
    EXPECT_EQ(IntegrationsSection::identityKey(http), "http https://mcp.example.com/mcp");
}

TEST_F(IntegrationsSectionTest, serverRowsAndTheAddRowFollowTheList) {
    auto& page = section();
    EXPECT_EQ(page.addRowLabel(), "Add a server");
    MCPServerConfig ready = commandServer("Tracker", "npx", {"-y", "tracker"});
    ready.createTool = "create_issue";
    const MCPServerConfig notReady = commandServer("Bare", "npx", {});
    storeServers({ready, notReady});

    const auto rows = page.serverRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Tracker");
    EXPECT_EQ(rows[0].detail, "npx -y tracker \u00b7 create_issue");
    EXPECT_EQ(rows[1].detail, "Pick the tool that creates a task");
    EXPECT_EQ(page.addRowLabel(), "Another server");

    page.removeServer(ready);
    page.removeServer(notReady);
    EXPECT_EQ(page.addRowLabel(), "Add a server");
}

TEST_F(IntegrationsSectionTest, aServerRowShowsNoDirectionControlOfItsNameOrTool) {
    auto& page = section();
    MCPServerConfig server = commandServer("Big \u202Eevil\u202C Tracker", "npx", {"-y", "tr\u2066acker"});
    server.createTool = "gnp\u202E.exe";
    storeServers({server});
    const auto rows = page.serverRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Big evil Tracker");
    EXPECT_EQ(rows[0].detail, "npx -y tracker \u00b7 gnp.exe");
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST_F(IntegrationsSectionTest, candidatesAlreadyConfiguredAreNotOfferedAndASavedOneLeavesTheMenu) {
    writeFile(home / ".claude.json", R"({"mcpServers": {
        "tracker": {"command": "npx", "args": ["-y", "tracker"]},
        "notes": {"type": "http", "url": "https://notes.example.com/mcp", "headers": {"Authorization": "Bearer n"}}}})");
    storeServers({commandServer("Mine, renamed", "npx", {"-y", "tracker"})});

    auto& page = section();
    page.load();
    ASSERT_EQ(page.found().size(), 1u);
    const auto candidate = page.found()[0];
    EXPECT_EQ(candidate.config.name, "Notes");

    page.importServer(candidate);
    ASSERT_TRUE(page.editing());
    EXPECT_TRUE(page.editing()->isNew);
    EXPECT_EQ(page.editing()->from, "Claude Code");
    EXPECT_EQ(page.editing()->importedHeaders.at("Authorization"), "Bearer n");
    page.saveServer(candidate.config, {{"Authorization", "Bearer n"}});
    EXPECT_TRUE(page.found().empty());
    EXPECT_EQ(stored().mcpServers.size(), 2u);

    // Removing it does not bring it back until the page is shown again.
    page.removeServer(stored().mcpServers.back());
    EXPECT_TRUE(page.found().empty());
    page.load();
    EXPECT_EQ(page.found().size(), 1u);
}

// Codex names the variable that holds an HTTP server's token; the entry keeps that name
// through the editor and a save, and offers the read again when it is opened later.
TEST_F(IntegrationsSectionTest, aCodexServerKeepsItsTokenVariableThroughTheEditorAndASave) {
    writeFile(home / ".codex" / "config.toml",
              "[mcp_servers.notes]\nurl = \"https://notes.example.com/mcp\"\nbearer_token_env_var = \"MY_TOKEN\"\n");
    auto& page = section();
    page.load();
    ASSERT_EQ(page.found().size(), 1u);
    page.importServer(page.found()[0]);
    ASSERT_TRUE(page.editing());
    EngineHost host{queue, {}, home, home, nullptr};
    const auto editor = [&] {
        return std::make_unique<MCPServerEditor>(
            *page.editing(), keychain, host,
            MCPServerEditor::Callbacks{[&](const MCPServerConfig& config, const std::map<std::string, std::string>& headers,
                                           const std::set<std::string>& kept) { page.saveServer(config, headers, kept); },
                                       nullptr, nullptr});
    };
    auto imported = editor();
    auto rows = imported->headerRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Authorization");
    EXPECT_EQ(rows[0].readTitle, "Read MY_TOKEN");
    EXPECT_FALSE(rows[0].copyTitle) << "the variable's name is no header value to copy";
    imported->saveEntry();
    page.closeEditor();

    const std::map<std::string, std::string> named{{"bearer_token_env_var", "MY_TOKEN"}};
    ASSERT_EQ(stored().mcpServers.size(), 1u);
    const MCPServerConfig saved = stored().mcpServers[0];
    EXPECT_EQ(saved.environment, named);
    EXPECT_EQ(saved.headerNames, std::vector<std::string>{"Authorization"});
    const SettingsStore reread{folder.path() / "settings.json", [](const std::string&) {}};
    EXPECT_EQ(reread.current().integrations.mcpServers.at(0).environment, named) << "as settings.json holds it";
    EXPECT_EQ(MCPSecrets::read(keychain, saved.id, "env:bearer_token_env_var"), std::nullopt);

    page.editServer(saved.id);
    ASSERT_TRUE(page.editing());
    rows = editor()->headerRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].readTitle, "Read MY_TOKEN");
}

// A server whose entry cannot be saved puts none of its secrets in the keyring, where they
// would stay for an entry no settings hold, and the page says why.
TEST_F(IntegrationsSectionTest, aServerThatCannotBeSavedLeavesNoSecretsBehind) {
    MCPServerConfig server = commandServer("Notes", "npx", {});
    server.environment = {{"API_TOKEN", "secret"}};
    server.headerNames = {"Authorization"};
    putFolderInTheWay(folder.path() / "settings.json");
    auto& page = section();
    page.saveServer(server, {{"Authorization", "Bearer n"}});
    ASSERT_TRUE(page.serverMessage());
    EXPECT_TRUE(page.serverMessage()->starts_with("Couldn’t save the settings: ")) << *page.serverMessage();
    EXPECT_TRUE(stored().mcpServers.empty());
    EXPECT_EQ(MCPSecrets::read(keychain, server.id, "env:API_TOKEN"), std::nullopt);
    EXPECT_EQ(MCPSecrets::read(keychain, server.id, "Authorization"), std::nullopt);
}

TEST_F(IntegrationsSectionTest, savingMovesSecretsToTheKeyringAndReplacesInPlace) {
    MCPServerConfig first = commandServer("First", "npx", {});
    first.environment = {{"API_TOKEN", "secret"}, {"bearer_token_env_var", "MY_TOKEN"}};
    MCPServerConfig second = MCPServerConfig::make("Second");
    second.url = "https://b.example.com/mcp";
    second.headerNames = {"Authorization", "X-Old"};
    storeServers({first, second});
    MCPSecrets::save(keychain, "old", second.id, "X-Old");

    auto& page = section();
    page.editServer(second.id);
    ASSERT_TRUE(page.editing());
    EXPECT_FALSE(page.editing()->isNew);
    MCPServerConfig edited = second;
    edited.name = "Second, edited";
    edited.headerNames = {"Authorization", "X-New"};
    page.saveServer(edited, {{"Authorization", "Bearer b"}, {"X-New", ""}});
    page.closeEditor();
    EXPECT_FALSE(page.editing());

    ASSERT_EQ(stored().mcpServers.size(), 2u);
    EXPECT_EQ(stored().mcpServers[1].name, "Second, edited");
    EXPECT_EQ(MCPSecrets::read(keychain, second.id, "Authorization"), "Bearer b");
    EXPECT_EQ(MCPSecrets::read(keychain, second.id, "X-Old"), std::nullopt);
    EXPECT_EQ(MCPSecrets::read(keychain, second.id, "X-New"), std::nullopt);

    page.editServer(first.id);
    page.saveServer(first, {});
    EXPECT_EQ(stored().mcpServers[0].environment.at("API_TOKEN"), "");
    EXPECT_EQ(stored().mcpServers[0].environment.at("bearer_token_env_var"), "MY_TOKEN");
    EXPECT_EQ(MCPSecrets::read(keychain, first.id, "env:API_TOKEN"), "secret");

    page.removeServer(stored().mcpServers[0]);
    EXPECT_EQ(MCPSecrets::read(keychain, first.id, "env:API_TOKEN"), std::nullopt);
    EXPECT_EQ(stored().mcpServers.size(), 1u);
}

TEST_F(IntegrationsSectionTest, keptSecretsAreLeftAloneAndAFailedWriteIsReported) {
    MCPServerConfig server = MCPServerConfig::make("S");
    server.url = "https://s.example.com/mcp";
    server.headerNames = {"Authorization"};
    server.environment = {{"TOKEN", ""}};
    storeServers({server});
    MCPSecrets::save(keychain, "Bearer keep", server.id, "Authorization");
    MCPSecrets::save(keychain, "env keep", server.id, "env:TOKEN");

    auto& page = section();
    page.editServer(server.id);
    page.saveServer(server, {{"Authorization", ""}}, {"Authorization", "env:TOKEN"});
    EXPECT_EQ(MCPSecrets::read(keychain, server.id, "Authorization"), "Bearer keep");
    EXPECT_EQ(MCPSecrets::read(keychain, server.id, "env:TOKEN"), "env keep");
    EXPECT_EQ(page.serverMessage(), std::nullopt);

    keychain.failing = true;
    page.saveServer(server, {{"Authorization", "Bearer new"}});
    EXPECT_EQ(page.serverMessage(), "Couldn\u2019t save the token in the keyring: the keyring is not available");
    EXPECT_EQ(stored().mcpServers.size(), 1u); // the entry is saved all the same
}

TEST_F(IntegrationsSectionTest, theAgentsFolderIsStoredAsChosen) {
    auto& page = section();
    EXPECT_EQ(page.agentFolder(), "");
    page.chooseFolder({});
    EXPECT_EQ(stored().agentFolder, "");
    page.chooseFolder(home / "code" / "deep" / "project");
    EXPECT_EQ(stored().agentFolder, (home / "code" / "deep" / "project").string());
}

TEST(TokenErrorMessage, readsAsTheFailureDeserves) {
    struct Case {
        std::exception_ptr error;
        std::string text;
    };
    const Case cases[] = {
        {std::make_exception_ptr(TaskTargetError::expired("Jira")), "Jira didn\u2019t accept the token"},
        {std::make_exception_ptr(TaskTargetError::forbidden("Jira", "Jira says you can\u2019t create issues there")),
         "Jira says you can\u2019t create issues there"},
        {std::make_exception_ptr(TaskTargetError::rejected("Jira is busy, try again")), "Jira is busy, try again"},
        {std::make_exception_ptr(std::runtime_error("boom")), "Jira didn\u2019t accept the token"},
        {std::make_exception_ptr(KeychainError("the keyring is locked")),
         "Couldn\u2019t save the token in the keyring: the keyring is locked"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenErrorMessage(c.error, "Jira"), c.text);
}

} // namespace
} // namespace tovrin
