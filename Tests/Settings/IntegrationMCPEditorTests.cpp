#include "OrvelCore/Settings/MCPServerEditor.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/BackgroundWork.hpp"
#include "Support/LoopbackPort.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Section = MCPServerEditor::Section;
using Source = MCPField::Source;

const fs::path trackerFake = fs::path(TOVRIN_SOURCE_DIR) / "Tests/Settings/Fixtures/mcp_tracker_fake.py";
const fs::path everything =
    fs::path(TOVRIN_SOURCE_DIR) / "Tests/Peers/node_modules/@modelcontextprotocol/server-everything/dist/index.js";

std::optional<fs::path> executable(std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates)
        if (access(candidate, X_OK) == 0) return fs::path(candidate);
    return std::nullopt;
}

struct Saved {
    MCPServerConfig config;
    std::map<std::string, std::string> headers;
    std::set<std::string> kept;
};

class MCPServerEditorTest : public ::testing::Test {
protected:
    ~MCPServerEditorTest() override {
        m_editor.reset();
        settleBackgroundWork(queue);
    }

    MCPServerEditor& open(MCPServerConfig config, bool isNew = false, std::map<std::string, std::string> imported = {},
                          std::optional<std::string> from = std::nullopt) {
        m_editor = std::make_unique<MCPServerEditor>(
            MCPEditing{std::move(config), isNew, std::move(imported), std::move(from)}, keychain, host,
            MCPServerEditor::Callbacks{
                [this](const MCPServerConfig& c, const std::map<std::string, std::string>& h,
                       const std::set<std::string>& k) { saved = Saved{c, h, k}; },
                [this](const MCPServerConfig& c) { removed = c; }, [this] { ++dismissed; }});
        return *m_editor;
    }

    void settle() { settleBackgroundWork(queue); }

    static MCPServerConfig command(std::string command, std::vector<std::string> arguments) {
        MCPServerConfig config = MCPServerConfig::make("");
        config.transport = MCPServerConfig::Transport::stdio;
        config.command = std::move(command);
        config.arguments = std::move(arguments);
        return config;
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    EngineHost host{queue, {}, folder.path(), folder.path(), nullptr};
    MemoryKeychain keychain;
    std::unique_ptr<MCPServerEditor> m_editor;
    std::optional<Saved> saved;
    std::optional<MCPServerConfig> removed;
    int dismissed = 0;
};

TEST_F(MCPServerEditorTest, aNewServerOpensWithAnEmptyAuthorizationRow) {
    auto& editor = open(MCPServerConfig::make(""), true);
    EXPECT_EQ(editor.title(), "Add an MCP Server");
    const auto rows = editor.headerRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Authorization");
    EXPECT_EQ(rows[0].value, "");
    EXPECT_EQ(rows[0].prompt, "Bearer \u2026");
    EXPECT_FALSE(rows[0].readTitle);
    editor.setTransport(MCPServerConfig::Transport::stdio);
    EXPECT_TRUE(editor.environmentNames().empty());
    EXPECT_FALSE(editor.canSave()); // no command yet
}

TEST_F(MCPServerEditorTest, storedValuesComeFromTheKeyringAndAnUnreadableOneIsKeptOnSave) {
    MCPServerConfig http = MCPServerConfig::make("Tracker");
    http.url = "https://tracker.example.com/mcp";
    http.headerNames = {"Authorization", "X-Missing"};
    MCPSecrets::save(keychain, "Bearer t", http.id, "Authorization");
    auto& editor = open(http);
    EXPECT_EQ(editor.title(), "MCP Server");
    EXPECT_EQ(editor.headers(), (std::map<std::string, std::string>{{"Authorization", "Bearer t"}, {"X-Missing", ""}}));

    MCPServerConfig stdio = command("npx", {});
    stdio.environment = {{"API_TOKEN", ""}, {"bearer_token_env_var", "MY_TOKEN"}, {"REGION", "eu"}};
    MCPSecrets::save(keychain, "from-keyring", stdio.id, "env:API_TOKEN");
    auto& second = open(stdio);
    EXPECT_EQ(second.environmentNames(), (std::vector<std::string>{"API_TOKEN", "REGION"}));
    EXPECT_EQ(second.environmentValue("API_TOKEN"), "from-keyring");

    keychain.locked = true;
    auto& locked = open(http);
    keychain.locked = false;
    EXPECT_EQ(locked.headers().at("Authorization"), "");
    locked.saveEntry();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kept, (std::set<std::string>{"Authorization", "X-Missing"}));
}

TEST_F(MCPServerEditorTest, aNameFromElsewhereOpensAndSavesWithoutItsDirectionControls) {
    MCPServerConfig http = MCPServerConfig::make("Big \u202Eevil\u202C Tracker");
    http.url = "https://tracker.example.com/mcp";
    auto& editor = open(http, true, {}, std::string("Claude Code"));
    EXPECT_EQ(editor.config().name, "Big evil Tracker");
    editor.saveEntry();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->config.name, "Big evil Tracker");
}

TEST_F(MCPServerEditorTest, argumentsOpenAsOneLineAndSaveAsTheSameWords) {
    struct Case {
        std::vector<std::string> words;
        std::string line;
    };
    const Case cases[] = {
        {{"-y", "my server"}, "-y 'my server'"},
        {{"it's"}, "'it'\\''s'"},
        {{"", "$HOME", "a\"b"}, "'' '$HOME' 'a\"b'"},
    };
    for (const Case& c : cases) {
        auto& editor = open(command("npx", c.words));
        EXPECT_EQ(editor.arguments(), c.line);
        editor.setName("S");
        editor.saveEntry();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->config.arguments, c.words);
    }
}

TEST_F(MCPServerEditorTest, headerNamesAreHTTPTokens) {
    struct Case {
        std::string typed;
        bool added;
        std::string left; // the field afterwards
    };
    const Case cases[] = {
        {"X-Api_Key-2", true, ""},      {"  X-Trim\t", true, ""},  {"X Space", false, "X Space"},
        {"X.Dot", false, "X.Dot"},      {"X:Colon", false, "X:Colon"}, {"Zeichen\u00e4", false, "Zeichen\u00e4"},
        {"Bad\r\nX-Injected", false, "Bad\r\nX-Injected"}, {"   ", false, "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto& editor = open(MCPServerConfig::make(""), true);
        editor.setNewHeader(c.typed);
        editor.addHeader();
        EXPECT_EQ(editor.headers().size(), c.added ? 2u : 1u);
        EXPECT_EQ(editor.newHeader(), c.left);
    }
    auto& editor = open(MCPServerConfig::make(""), true);
    editor.setHeaderValue("Authorization", "Bearer x");
    editor.setNewHeader("  Authorization ");
    editor.addHeader();
    EXPECT_EQ(editor.newHeader(), "");
    EXPECT_EQ(editor.headers().at("Authorization"), "Bearer x");
}

TEST_F(MCPServerEditorTest, saveNeedsAUsableAddressAndHeaderValuesOnOneLine) {
    struct Case {
        std::string url;
        bool usable;
    };
    const Case cases[] = {
        {"https://mcp.example.com/mcp", true},  {"HTTPS://mcp.example.com", true},
        {"http://127.0.0.1:3001/mcp", true},    {"http://localhost:8080", true},
        {"http://[::1]:9/mcp", true},           {"http://mcp.example.com/mcp", false},
        {"http://127.0.0.1.example.com", false}, {"ftp://mcp.example.com", false},
        {"mcp.example.com", false},             {"https://", false},
        {"https://exa mple.com", false},        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(MCPServerEditor::isUsableURL(c.url), c.usable);
    }
    auto& editor = open(MCPServerConfig::make(""), true);
    editor.setURL("https://mcp.example.com/mcp");
    EXPECT_TRUE(editor.canSave());
    for (const std::string& value : {std::string("Bearer a\r\nX-Evil: 1"), std::string("Bearer a\n"), std::string("a\0b", 3)}) {
        editor.setHeaderValue("Authorization", value);
        EXPECT_FALSE(editor.canSave());
    }
    editor.setHeaderValue("Authorization", "Bearer fine");
    EXPECT_TRUE(editor.canSave());
}

TEST_F(MCPServerEditorTest, anEmptyNameFallsBackToTheAddressAsOpened) {
    auto& fresh = open(MCPServerConfig::make(""), true);
    fresh.setTransport(MCPServerConfig::Transport::stdio);
    fresh.setName("   ");
    fresh.setCommand("npx");
    fresh.setArguments("-y pkg");
    fresh.saveEntry();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->config.name, "npx");
    EXPECT_EQ(saved->config.arguments, (std::vector<std::string>{"-y", "pkg"}));
    EXPECT_TRUE(saved->config.headerNames.size() == 1); // the Authorization row of a new entry
    EXPECT_EQ(dismissed, 1);

    auto& stored = open(command("run", {"a"}));
    stored.setArguments("b c");
    stored.saveEntry();
    EXPECT_EQ(saved->config.name, "run a");

    MCPServerConfig http = MCPServerConfig::make("  ");
    http.url = "https://tracker.example.com/mcp";
    open(http).saveEntry();
    EXPECT_EQ(saved->config.name, "tracker.example.com");

    auto& named = open(command("run", {}));
    named.setName("  Mine ");
    named.saveEntry();
    EXPECT_EQ(saved->config.name, "Mine");
}

TEST_F(MCPServerEditorTest, removingAHeaderThenSavingListsOnlyWhatIsLeft) {
    MCPServerConfig http = MCPServerConfig::make("T");
    http.url = "https://t.example.com";
    http.headerNames = {"Authorization", "X-Team"};
    auto& editor = open(http);
    editor.removeHeader("X-Team");
    editor.cancel();
    EXPECT_FALSE(saved);
    EXPECT_EQ(dismissed, 1);

    auto& again = open(http);
    again.removeHeader("X-Team");
    again.saveEntry();
    EXPECT_EQ(saved->config.headerNames, std::vector<std::string>{"Authorization"});

    auto& removing = open(http);
    removing.removeEntry();
    EXPECT_EQ(removed->id, http.id);
    auto& fresh = open(http, true);
    fresh.removeEntry();
    EXPECT_EQ(dismissed, 3); // a new entry offers no Remove
}

TEST_F(MCPServerEditorTest, importedEntriesOfferTheirValuesWithoutTakingThem) {
    MCPServerConfig config = MCPServerConfig::make("Notes");
    config.url = "https://notes.example.com/mcp";
    config.headerNames = {"Authorization", "X-Key"};
    config.environment = {{"bearer_token_env_var", "NOTES_TOKEN_FOR_TOVRIN_TEST"}};
    auto& editor = open(config, true, {{"X-Key", "k1"}, {"Authorization", ""}}, "Codex");
    EXPECT_EQ(editor.fromLine(), "From Codex: where to reach it, not its keys");
    auto rows = editor.headerRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].readTitle, "Read NOTES_TOKEN_FOR_TOVRIN_TEST");
    EXPECT_FALSE(rows[0].copyTitle);
    EXPECT_EQ(rows[1].copyTitle, "Copy from Codex");
    EXPECT_EQ(editor.headers().at("X-Key"), "");

    editor.copyImportedValue("X-Key");
    EXPECT_EQ(editor.headers().at("X-Key"), "k1");
    EXPECT_FALSE(editor.headerRows()[1].copyTitle);
    editor.setHeaderValue("Authorization", "Bearer typed");
    EXPECT_FALSE(editor.headerRows()[0].readTitle);
    EXPECT_TRUE(editor.environmentNames().empty());
}

TEST_F(MCPServerEditorTest, aVariableTheLoginShellDoesNotSetIsReported) {
    if (!executable({"/bin/sh", "/usr/bin/sh"})) GTEST_SKIP() << "no POSIX shell to ask";
    MCPServerConfig config = MCPServerConfig::make("Notes");
    config.url = "https://notes.example.com/mcp";
    config.environment = {{"bearer_token_env_var", "TOVRIN_TEST_SURELY_UNSET_VARIABLE"}};
    auto& editor = open(config, true, {}, "Codex");
    editor.readTokenFromShell("Authorization");
    queue.runUntil([&] { return editor.status().has_value(); });
    EXPECT_EQ(editor.status(), "TOVRIN_TEST_SURELY_UNSET_VARIABLE isn\u2019t set in your shell");
    EXPECT_EQ(editor.headers().at("Authorization"), "");
}

TEST_F(MCPServerEditorTest, aVariableTheLoginShellSetsBecomesTheBearerHeader) {
    if (!executable({"/bin/sh", "/usr/bin/sh"})) GTEST_SKIP() << "no POSIX shell to ask";
    // The login shell reads its profile from the home folder given to it.
    host.environment["HOME"] = folder.path().string();
    host.environment["SHELL"] = "/bin/sh";
    for (const char* profile : {".profile", ".bash_profile", ".zprofile"})
        std::ofstream(folder.path() / profile) << "export TOVRIN_TEST_SHELL_TOKEN=tok-123\n";
    MCPServerConfig config = MCPServerConfig::make("Notes");
    config.url = "https://notes.example.com/mcp";
    config.environment = {{"bearer_token_env_var", "TOVRIN_TEST_SHELL_TOKEN"}};
    auto& editor = open(config, true, {}, "Codex");
    editor.readTokenFromShell("Authorization");
    queue.runUntil([&] { return !editor.headers().at("Authorization").empty() || editor.status(); });
    EXPECT_EQ(editor.headers().at("Authorization"), "Bearer tok-123");
    EXPECT_EQ(editor.status(), std::nullopt);
}

TEST_F(MCPServerEditorTest, aReadThatFindsTheVariableClearsTheEarlierFailure) {
    if (!executable({"/bin/sh", "/usr/bin/sh"})) GTEST_SKIP() << "no POSIX shell to ask";
    host.environment["HOME"] = folder.path().string();
    host.environment["SHELL"] = "/bin/sh";
    MCPServerConfig config = MCPServerConfig::make("Notes");
    config.url = "https://notes.example.com/mcp";
    config.environment = {{"bearer_token_env_var", "MY_TOKEN"}};
    auto& editor = open(config, true, {}, "Codex");
    editor.readTokenFromShell("Authorization");
    queue.runUntil([&] { return editor.status().has_value(); });
    EXPECT_EQ(editor.status(), "MY_TOKEN isn\u2019t set in your shell");

    // The user sets it in the profile and reads again.
    std::ofstream(folder.path() / ".profile") << "export MY_TOKEN=tok-123\n";
    editor.readTokenFromShell("Authorization");
    queue.runUntil([&] { return !editor.headers().at("Authorization").empty(); });
    EXPECT_EQ(editor.headers().at("Authorization"), "Bearer tok-123");
    EXPECT_EQ(editor.status(), std::nullopt);
}

TEST_F(MCPServerEditorTest, theTrackerFakeGivesThreeToolsAndAChoiceThatASecondConnectKeeps) {
    const auto python = executable({"/usr/bin/python3"});
    if (!python) GTEST_SKIP() << "python3 is not installed; it runs the MCP tracker fake";
    auto& editor = open(command(python->string(), {trackerFake.string()}), true);
    editor.setName("Tracker");
    EXPECT_FALSE(editor.showsToolPart());
    editor.connect();
    EXPECT_TRUE(editor.connecting());
    EXPECT_EQ(editor.connectTitle(), "Connecting\u2026");
    settle();
    EXPECT_FALSE(editor.connecting());
    EXPECT_EQ(editor.status(), "Connected to tracker-fake: 3 tools");
    EXPECT_EQ(editor.connectTitle(), "Reconnect");
    EXPECT_EQ(editor.config().createTool, "create_issue");
    EXPECT_EQ(editor.config().attachTool, "upload_attachment");
    EXPECT_EQ(editor.config().createFields.at("title").source, Source::title);
    EXPECT_TRUE(editor.showsToolPart());

    // A choice made by hand, and the automatic ones, survive a second connection.
    editor.selectTool(Section::create, editor.tools()[0]);
    editor.connect();
    settle();
    EXPECT_EQ(editor.config().createTool, "list_projects");
    EXPECT_EQ(editor.config().attachTool, "upload_attachment");
}

TEST_F(MCPServerEditorTest, aListingThatEndsBeforeTheServersLastPageSaysSo) {
    const auto python = executable({"/usr/bin/python3"});
    if (!python) GTEST_SKIP() << "python3 is not installed; it runs the MCP tracker fake";
    auto& editor = open(command(python->string(), {trackerFake.string(), "endless"}), true);
    editor.setName("Tracker");
    editor.connect();
    settle();
    EXPECT_EQ(editor.status(), "Connected to tracker-fake: 500 tools; the list was cut short");
    EXPECT_EQ(editor.tools().size(), 500u);
}

TEST_F(MCPServerEditorTest, oneToolReadsSingularAndAFailureKeepsWhatWasKnown) {
    const auto python = executable({"/usr/bin/python3"});
    if (!python) GTEST_SKIP() << "python3 is not installed; it runs the MCP tracker fake";
    MCPServerConfig config = command(python->string(), {trackerFake.string(), "1"});
    config.name = "One";
    config.createTool = "create_issue";
    auto& editor = open(config);
    EXPECT_TRUE(editor.showsToolPart()); // the stored tool, before any listing
    EXPECT_EQ(editor.toolMenuTitle(Section::create), "create_issue");
    EXPECT_TRUE(editor.fieldRows(Section::create).empty());
    editor.appear(); // a stored, ready server connects by itself
    settle();
    EXPECT_EQ(editor.status(), "Connected to tracker-fake: 1 tool");
    EXPECT_EQ(editor.config().createTool, "create_issue"); // kept although it is not listed
    EXPECT_TRUE(editor.fieldRows(Section::create).empty());

    editor.setCommand((folder.path() / "no-such-server").string());
    editor.connect();
    settle();
    ASSERT_TRUE(editor.status());
    EXPECT_EQ(*editor.status(), "Couldn\u2019t reach the server: cannot start the tool: No such file or directory");
    EXPECT_EQ(editor.tools().size(), 1u);
}

TEST_F(MCPServerEditorTest, aPlainHTTPAddressElsewhereIsNotContacted) {
    MCPServerConfig config = MCPServerConfig::make("Far");
    config.url = "http://mcp.example.com/mcp";
    auto& editor = open(config, true);
    editor.connect();
    EXPECT_FALSE(editor.connecting());
    EXPECT_EQ(editor.status(), "Use an https address, or http to this computer");
}

TEST_F(MCPServerEditorTest, fieldSourcesAndFixedValues) {
    const auto python = executable({"/usr/bin/python3"});
    if (!python) GTEST_SKIP() << "python3 is not installed; it runs the MCP tracker fake";
    auto& editor = open(command(python->string(), {trackerFake.string()}), true);
    editor.connect();
    settle();
    const auto rows = editor.fieldRows(Section::create);
    std::vector<std::string> labels;
    for (const auto& row : rows) labels.push_back(row.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"project *", "title *", "body", "labels"}));
    EXPECT_EQ(rows[0].input.options, (std::vector<std::string>{"WEB", "APP"}));
    EXPECT_EQ(rows[3].input.type, "array");

    editor.setFixedValue(Section::create, "title", "Always this");
    editor.setSource(Section::create, "title", Source::title);
    editor.setSource(Section::create, "title", Source::fixed);
    EXPECT_EQ(editor.config().createFields.at("title"), (MCPField{Source::fixed, "Always this"}));

    editor.clearAttachTool();
    EXPECT_EQ(editor.config().attachTool, "");
    EXPECT_TRUE(editor.config().attachFields.empty());
    EXPECT_EQ(editor.toolMenuTitle(Section::attach), "None");
    EXPECT_TRUE(editor.fieldRows(Section::attach).empty());

    EXPECT_EQ(MCPServerEditor::sources(Section::create).back(), Source::fixed);
    EXPECT_EQ(MCPServerEditor::sources(Section::attach)[1], Source::createdID);
}

class MCPEverythingTest : public MCPServerEditorTest {
protected:
    void SetUp() override {
        if (!node || !fs::exists(everything))
            GTEST_SKIP() << "the MCP test server is not installed (scripts/install-deps installs it into Tests/Peers)";
    }
    std::optional<fs::path> node = executable({"/usr/bin/node", "/usr/local/bin/node"});
};

TEST_F(MCPEverythingTest, connectsOverStdio) {
    auto& editor = open(command(node->string(), {everything.string(), "stdio"}), true);
    editor.connect();
    settle();
    ASSERT_TRUE(editor.status());
    EXPECT_TRUE(editor.status()->starts_with("Connected to mcp-servers/everything: ")) << *editor.status();
    EXPECT_GT(editor.tools().size(), 1u);
}

TEST_F(MCPEverythingTest, connectsOverHTTPWithTheTypedHeaders) {
    const int port = freeLoopbackPort();
    BackgroundProcess server(*node, {everything.string(), "streamableHttp"}, {{"PORT", std::to_string(port)}},
                             folder.path());
    ASSERT_TRUE(server.waitForError("listening")) << server.output() << server.error();
    MCPServerConfig config = MCPServerConfig::make("Everything");
    config.url = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    auto& editor = open(config, true);
    editor.setHeaderValue("Authorization", "Bearer anything");
    editor.connect();
    settle();
    ASSERT_TRUE(editor.status());
    EXPECT_TRUE(editor.status()->starts_with("Connected to mcp-servers/everything: ")) << *editor.status();
}

} // namespace
} // namespace tovrin
