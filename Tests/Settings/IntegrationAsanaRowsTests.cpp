#include "OrvelCore/Settings/AsanaSettingsRows.hpp"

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
using Item = AsanaClient::Item;
using Items = std::vector<Item>;

Json listed(const Items& items) {
    Json list = Json::array();
    for (const auto& item : items) list.push_back({{"gid", item.id}, {"name", item.name}});
    return {{"data", list}};
}

// Asana for the token "good-token": the user, their workspaces, each workspace's projects and
// each project's sections.
class AsanaRowsTest : public ::testing::Test {
protected:
    AsanaRowsTest() {
        server.setHandler([this](const Request& request) {
            if (request.header("Authorization") != "Bearer good-token")
                return Answer{401, Json{{"errors", {{{"message", "Not Authorized"}}}}}.dump()};
            if (request.path == "/api/1.0/users/me") {
                Json me = listed(workspaces);
                return Answer{200, Json{{"data", {{"name", "Ana"}, {"workspaces", me["data"]}}}}.dump()};
            }
            if (request.path == "/api/1.0/projects") {
                for (const auto& [workspace, list] : projects)
                    if (request.query.find("workspace=" + workspace) != std::string::npos) return Answer{200, listed(list).dump()};
                return Answer{200, listed({}).dump()};
            }
            const std::string prefix = "/api/1.0/projects/";
            if (request.path.starts_with(prefix) && request.path.ends_with("/sections")) {
                const std::string id = request.path.substr(prefix.size(), request.path.size() - prefix.size() - 9);
                if (failingSections) return Answer{404, Json{{"errors", {{{"message", "Unknown object"}}}}}.dump()};
                return Answer{200, listed(sections[id]).dump()};
            }
            return Answer{404, Json{{"errors", {{{"message", "Unknown object"}}}}}.dump()};
        });
    }
    ~AsanaRowsTest() override {
        rows.reset();
        settleBackgroundWork(queue);
    }

    AsanaRows& makeRows(bool preview = false) {
        rows = std::make_unique<AsanaRows>(store, keychain, queue, preview);
        return *rows;
    }
    void store_(AsanaSettings asana) {
        Settings settings = store.current();
        settings.integrations.asana = std::move(asana);
        store.save(settings);
    }
    void connectWith(const std::string& token) {
        rows->setKey(token);
        rows->connect();
        settle();
    }
    void settle() { settleBackgroundWork(queue); }
    const AsanaSettings& stored() const { return store.current().integrations.asana; }

    TemporaryFolder folder;
    ScriptedHTTPSServer server{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", server.authorityFile().string()},
                                   {"TOVRIN_ASANA_URL", server.baseURL() + "/api/1.0/"}}};
    ManualMainQueue queue;
    MemoryKeychain keychain;
    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
    Items workspaces{{"W1", "Acme"}};
    std::map<std::string, Items> projects{{"W1", {{"P1", "Launch"}, {"P2", "Website"}}}, {"W2", {{"P9", "Garden"}}}};
    std::map<std::string, Items> sections{{"P1", {{"S1", "To do"}, {"S2", "Doing"}}}, {"P2", {{"S5", "Ideas"}}}};
    bool failingSections = false;
    std::unique_ptr<AsanaRows> rows;
};

TEST_F(AsanaRowsTest, theTokenFieldAndARefusedToken) {
    auto& asana = makeRows();
    asana.refresh();
    EXPECT_FALSE(asana.connected());
    EXPECT_EQ(asana.detail(), "A personal access token");
    struct Case {
        std::string key;
        bool pressable;
    };
    for (const Case& c : {Case{"", false}, Case{" \t ", false}, Case{"\n\n", true}, Case{" 2/123 ", true}}) {
        asana.setKey(c.key);
        EXPECT_EQ(asana.canPressConnect(), c.pressable) << c.key;
    }
    asana.setKey("\n\n");
    asana.connect();
    EXPECT_FALSE(asana.checking()) << "line breaks alone are no token";

    connectWith("  bad-token \n");
    EXPECT_FALSE(asana.connected());
    EXPECT_EQ(asana.detail(), "Asana didn’t accept the token");
    EXPECT_EQ(asana.key(), "  bad-token \n") << "the typed token stays in the field";
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::asana), std::nullopt);
    EXPECT_EQ(stored(), AsanaSettings{});

    // Asana accepts it but the keyring cannot keep it: nothing is stored, and the reason shows.
    keychain.failing = true;
    connectWith("good-token");
    EXPECT_FALSE(asana.connected());
    EXPECT_EQ(asana.detail(), "Couldn’t save the token in the keyring: the keyring is not available");
    EXPECT_EQ(stored().user, "");
}

TEST_F(AsanaRowsTest, connectingPicksAWorkspace) {
    struct Case {
        const char* name;
        Items workspaces;
        AsanaSettings before;
        std::string workspaceID, workspaceName, projectID, sectionID;
        std::size_t projectsShown;
    };
    const Case cases[] = {
        {"one workspace", {{"W1", "Acme"}}, {}, "W1", "Acme", "", "", 2},
        {"two, none stored: the first", {{"W2", "Home"}, {"W1", "Acme"}}, {}, "W2", "Home", "", "", 1},
        {"the stored one is kept, with its old name and choices",
         {{"W2", "Home"}, {"W1", "Acme Inc"}},
         {.workspaceID = "W1", .workspaceName = "Acme", .projectID = "P7", .projectName = "Gone", .sectionID = "S7",
          .sectionName = "Old"},
         "W1", "Acme", "P7", "S7", 2},
        {"the stored one is gone: the first replaces it",
         {{"W2", "Home"}},
         {.workspaceID = "W1", .workspaceName = "Acme", .projectID = "P1", .projectName = "Launch"},
         "W2", "Home", "", "", 1},
        {"no workspace at all", {}, {}, "", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspaces = c.workspaces;
        store_(c.before);
        TaskTokens::remove(keychain, TaskTarget::asana);
        auto& asana = makeRows();
        connectWith(" good-token\n");
        EXPECT_TRUE(asana.connected());
        EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::asana), "good-token") << "trimmed before it is kept";
        EXPECT_EQ(asana.key(), "");
        EXPECT_EQ(stored().user, "Ana");
        EXPECT_EQ(stored().workspaceID, c.workspaceID);
        EXPECT_EQ(stored().workspaceName, c.workspaceName);
        EXPECT_EQ(stored().projectID, c.projectID);
        EXPECT_EQ(stored().sectionID, c.sectionID);
        EXPECT_EQ(asana.projects().size(), c.projectsShown);
        EXPECT_EQ(asana.showsWorkspaceMenu(), c.workspaces.size() >= 2);
    }
}

TEST_F(AsanaRowsTest, choosingAProjectAndASection) {
    store_({.user = "Ana", .workspaceID = "W1", .workspaceName = "Acme"});
    TaskTokens::save(keychain, "good-token", TaskTarget::asana);
    auto& asana = makeRows();
    asana.refresh();
    settle();
    EXPECT_EQ(asana.detail(), "Ana · Acme");
    EXPECT_EQ(asana.projectMenuTitle(), "Choose a Project");
    ASSERT_EQ(asana.projects(), (Items{{"P1", "Launch"}, {"P2", "Website"}}));
    EXPECT_TRUE(asana.sections().empty()) << "no project stored, no sections asked for";

    asana.chooseProject(asana.projects()[0]);
    settle();
    EXPECT_EQ(asana.sections(), (Items{{"S1", "To do"}, {"S2", "Doing"}}));
    asana.chooseSection(asana.sections()[1]);
    EXPECT_EQ(asana.sectionMenuTitle(), "Doing");
    asana.chooseProject({"P2", "Website"});
    EXPECT_EQ(stored().sectionID, "") << "another project empties the section";
    EXPECT_EQ(asana.sectionMenuTitle(), "No Section");
    settle();
    asana.chooseSection(asana.sections()[0]);
    asana.clearSection();
    const AsanaSettings reread = SettingsStore(store.file()).current().integrations.asana;
    EXPECT_EQ(reread.projectID, "P2");
    EXPECT_EQ(reread.sectionID, "");
    EXPECT_EQ(reread.sectionName, "");
}

TEST_F(AsanaRowsTest, aLateListForAnEarlierChoiceChangesNothing) {
    store_({.user = "Ana", .workspaceID = "W1", .workspaceName = "Acme"});
    TaskTokens::save(keychain, "good-token", TaskTarget::asana);
    workspaces = {{"W1", "Acme"}, {"W2", "Home"}};
    auto& asana = makeRows();
    asana.chooseWorkspace({"W1", "Acme"});
    asana.chooseWorkspace({"W2", "Home"}); // before Acme's projects arrive
    queue.runUntil([&] { return !asana.projects().empty(); });
    EXPECT_EQ(asana.projects(), (Items{{"P9", "Garden"}})) << "Acme's projects never show under Home";
    settle();
    EXPECT_EQ(asana.projects(), (Items{{"P9", "Garden"}}));
}

TEST_F(AsanaRowsTest, aFailedLoadLeavesItsTextUntilConnectOrDisconnect) {
    store_({.user = "Ana", .workspaceID = "W1", .workspaceName = "Acme", .projectID = "P1", .projectName = "Launch"});
    TaskTokens::save(keychain, "good-token", TaskTarget::asana);
    failingSections = true;
    auto& asana = makeRows();
    asana.refresh();
    settle();
    ASSERT_TRUE(asana.error().has_value());
    EXPECT_EQ(asana.detail(), *asana.error());
    EXPECT_EQ(asana.projects().size(), 2u) << "the lists before the failure stay";
    failingSections = false;
    asana.refresh();
    settle();
    EXPECT_TRUE(asana.error().has_value()) << "a later success leaves the text";
    EXPECT_EQ(asana.sections().size(), 2u);

    asana.disconnect();
    EXPECT_FALSE(asana.connected());
    EXPECT_EQ(asana.error(), std::nullopt);
    EXPECT_EQ(stored(), AsanaSettings{});
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::asana), std::nullopt);
    asana.refresh();
    EXPECT_FALSE(asana.connected()) << "showing the page again keeps it disconnected";
}

TEST_F(AsanaRowsTest, theConnectedDetailAndThePreview) {
    struct Case {
        std::string user, workspace, detail;
    };
    TaskTokens::save(keychain, "good-token", TaskTarget::asana);
    workspaces = {};
    for (const Case& c : {Case{"Ana", "Acme", "Ana · Acme"}, Case{"Ana", "", "Ana"}, Case{"", "", "Connected"}}) {
        store_({.user = c.user, .workspaceName = c.workspace});
        auto& asana = makeRows();
        asana.refresh();
        settle();
        EXPECT_EQ(asana.detail(), c.detail);
    }
    settle();
    const auto asked = server.requests().size();
    TaskTokens::remove(keychain, TaskTarget::asana);
    for (const auto& [project, connected] : {std::pair{"", false}, std::pair{"P1", true}}) {
        store_({.projectID = project});
        auto& preview = makeRows(true);
        preview.refresh();
        settle();
        EXPECT_EQ(preview.connected(), connected);
    }
    EXPECT_EQ(server.requests().size(), asked) << "a preview asks Asana nothing";
}

} // namespace
} // namespace tovrin
