#include "OrvelCore/Settings/NotionSettingsRows.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"
#include "Support/BackgroundWork.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/ScriptedHTTPSServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Answer = ScriptedHTTPSServer::Answer;
using Request = ScriptedHTTPSServer::Request;

// A database as Notion's search lists it: a title property "Name" and a rich-text "Notes".
Json database(const std::string& id, const std::string& name) {
    return {{"object", "database"},
            {"id", id},
            {"title", {{{"plain_text", name}}}},
            {"properties", {{"Name", {{"type", "title"}}}, {"Notes", {{"type", "rich_text"}}}}}};
}

// Notion for the secret "secret_good" in the workspace "Acme", with the listed databases.
class NotionRowsTest : public ::testing::Test {
protected:
    NotionRowsTest() {
        server.setHandler([this](const Request& request) {
            if (request.header("Authorization") != "Bearer secret_good")
                return Answer{401, Json{{"object", "error"}, {"status", 401}, {"code", "unauthorized"},
                                        {"message", "API token is invalid."}}.dump()};
            if (request.path == "/v1/users/me") return Answer{200, Json{{"bot", {{"workspace_name", workspace}}}}.dump()};
            if (request.path == "/v1/search") {
                if (searchFails) return Answer{503, Json{{"object", "error"}, {"code", "service_unavailable"}}.dump()};
                Json results = Json::array();
                for (const auto& [id, name] : databases) results.push_back(database(id, name));
                return Answer{200, Json{{"results", results}}.dump()};
            }
            return Answer{404, Json{{"object", "error"}, {"code", "object_not_found"}}.dump()};
        });
    }
    ~NotionRowsTest() override {
        rows.reset();
        settleBackgroundWork(queue);
    }

    NotionRows& makeRows(bool preview = false) {
        rows = std::make_unique<NotionRows>(store, keychain, queue, preview);
        return *rows;
    }
    void storeNotion(NotionSettings notion) {
        Settings settings = store.current();
        settings.integrations.notion = std::move(notion);
        store.save(settings);
    }
    void settle() { settleBackgroundWork(queue); }
    const NotionSettings& stored() const { return store.current().integrations.notion; }

    TemporaryFolder folder;
    ScriptedHTTPSServer server{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", server.authorityFile().string()},
                                   {"TOVRIN_NOTION_URL", server.baseURL() + "/v1/"}}};
    ManualMainQueue queue;
    MemoryKeychain keychain;
    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
    std::string workspace = "Acme";
    std::vector<std::pair<std::string, std::string>> databases{{"db1", "Tasks"}};
    bool searchFails = false;
    std::unique_ptr<NotionRows> rows;
};

TEST_F(NotionRowsTest, aSecretIsCheckedBeforeItIsKept) {
    auto& notion = makeRows();
    notion.refresh();
    EXPECT_FALSE(notion.connected());
    EXPECT_EQ(notion.detail(), "An internal integration’s secret");
    notion.setKey("   ");
    EXPECT_FALSE(notion.canPressConnect());
    notion.connect();
    EXPECT_FALSE(notion.checking());

    notion.setKey(" secret_bad\n");
    notion.connect();
    notion.connect(); // a second Return while the first check runs
    settle();
    EXPECT_EQ(server.requests().size(), 1u) << "one check only";
    EXPECT_FALSE(notion.connected());
    EXPECT_EQ(notion.detail(), "Notion didn’t accept the token");
    EXPECT_EQ(notion.key(), " secret_bad\n");
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::notion), std::nullopt);
    EXPECT_EQ(stored(), NotionSettings{});

    notion.setKey(" secret_good\n");
    notion.connect();
    settle();
    EXPECT_TRUE(notion.connected());
    EXPECT_EQ(notion.key(), "");
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::notion), "secret_good");
    EXPECT_EQ(notion.detail(), "Acme");
    ASSERT_TRUE(notion.loaded()) << "the list loads without a further click";
    EXPECT_EQ(stored().databaseID, "db1") << "the one shared database is chosen";
    EXPECT_EQ(stored().titleProperty, "Name");
    EXPECT_EQ(stored().workspace, "Acme");
    EXPECT_TRUE(notion.selectedDatabase().has_value());
}

TEST_F(NotionRowsTest, whatALoadChooses) {
    using Databases = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        NotionSettings before;
        Databases shared;
        std::string databaseAfter, titleAfter, menuTitle;
        bool selected;
    };
    const NotionSettings mapped{.workspace = "Acme", .databaseID = "db1", .databaseName = "Old name",
                                .titleProperty = "Task", .statusProperty = "State"};
    const Case cases[] = {
        {"two, nothing chosen", {}, {{"db1", "Tasks"}, {"db2", "Bugs"}}, "", "", "Choose a Database", false},
        {"the stored one kept as it is", mapped, {{"db1", "Tasks"}, {"db2", "Bugs"}}, "db1", "Task", "Old name", true},
        {"the stored one gone among two", mapped, {{"db2", "Bugs"}, {"db3", "Ideas"}}, "db1", "Task", "Old name", false},
        {"the stored one gone, one other", mapped, {{"db2", "Bugs"}}, "db2", "Name", "Bugs", true},
        {"none shared", {}, {}, "", "", "Choose a Database", false},
    };
    TaskTokens::save(keychain, "secret_good", TaskTarget::notion);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        databases = c.shared;
        storeNotion(c.before);
        auto& notion = makeRows();
        notion.refresh();
        settle();
        EXPECT_TRUE(notion.connected());
        EXPECT_EQ(stored().databaseID, c.databaseAfter);
        EXPECT_EQ(stored().titleProperty, c.titleAfter);
        EXPECT_EQ(notion.databaseMenuTitle(), c.menuTitle);
        EXPECT_EQ(notion.selectedDatabase().has_value(), c.selected);
        EXPECT_EQ(stored().workspace, c.before.workspace) << "the workspace stays whatever is chosen";
        EXPECT_EQ(notion.createsDetail(), c.shared.empty()
                                              ? "Share a database with your integration in Notion: ••• › Connections"
                                              : "Database");
    }
}

TEST_F(NotionRowsTest, choosingADatabaseKeepsOrReplacesTheMapping) {
    TaskTokens::save(keychain, "secret_good", TaskTarget::notion);
    databases = {{"db1", "Tasks"}, {"db2", "Bugs"}};
    storeNotion({.workspace = "Acme", .databaseID = "db1", .databaseName = "Tasks", .titleProperty = "Name",
                 .descriptionProperty = "Notes", .urlProperty = "Link"});
    auto& notion = makeRows();
    notion.refresh();
    settle();
    const NotionSettings before = stored();
    notion.choose(notion.databases()[0]);
    EXPECT_EQ(stored(), before) << "the stored database keeps the choices made in the fields sheet";
    notion.choose(notion.databases()[1]);
    EXPECT_EQ(stored().databaseID, "db2");
    EXPECT_EQ(stored().urlProperty, "") << "the suggestion replaces every property";
    EXPECT_EQ(stored().workspace, "Acme");
    NotionSettings fields = stored();
    fields.descriptionProperty = "Notes";
    notion.saveFields(fields);
    EXPECT_EQ(SettingsStore(store.file()).current().integrations.notion.descriptionProperty, "Notes");
}

TEST_F(NotionRowsTest, loadFailuresAndDisconnect) {
    TaskTokens::save(keychain, "secret_good", TaskTarget::notion);
    auto& notion = makeRows();
    notion.refresh();
    settle();
    ASSERT_EQ(notion.databases().size(), 1u);
    searchFails = true;
    notion.lookAgain();
    settle();
    EXPECT_EQ(notion.databases().size(), 1u) << "the previous list stays";
    ASSERT_TRUE(notion.error().has_value());
    EXPECT_EQ(notion.detail(), *notion.error());

    // Disconnect while a load runs: its answer brings nothing back.
    searchFails = false;
    storeNotion({});
    notion.lookAgain();
    notion.disconnect();
    settle();
    EXPECT_FALSE(notion.connected());
    EXPECT_FALSE(notion.loaded());
    EXPECT_EQ(notion.error(), std::nullopt);
    EXPECT_EQ(stored(), NotionSettings{});
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::notion), std::nullopt);
}

TEST_F(NotionRowsTest, aPreviewAsksNothing) {
    struct Case {
        std::string database, title;
        bool connected;
    };
    for (const Case& c : {Case{"db1", "Name", true}, Case{"db1", "", false}, Case{"", "Name", false}}) {
        storeNotion({.databaseID = c.database, .databaseName = "Tasks", .titleProperty = c.title});
        auto& preview = makeRows(true);
        preview.refresh();
        settle();
        EXPECT_EQ(preview.connected(), c.connected);
    }
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace tovrin
