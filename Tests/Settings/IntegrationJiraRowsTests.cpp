#include "OrvelCore/Settings/JiraSettingsRows.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"
#include "Support/BackgroundWork.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/ScriptedHTTPSServer.hpp"
#include "Support/TaskServiceDoubles.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Answer = ScriptedHTTPSServer::Answer;
using Request = ScriptedHTTPSServer::Request;
using Project = JiraClient::Project;
using Type = JiraClient::IssueType;

// Jira with the e-mail and token the double accepts, its projects and each project's types.
class JiraRowsTest : public ::testing::Test {
protected:
    JiraRowsTest() { serve(); }
    ~JiraRowsTest() override {
        sheet.reset();
        rows.reset();
        settleBackgroundWork(queue);
    }

    void serve() {
        server.setHandler([this](const Request& request) {
            auto service = TaskServiceDoubles::jira("ana@acme.test", "good-token");
            const Answer checked = service(Request{request.method, "/rest/api/3/myself", "", request.headers, "", {}});
            if (checked.status != 200) return checked;
            if (request.path == "/rest/api/3/project/search") {
                Json values = Json::array();
                for (const auto& p : projects) values.push_back({{"id", p.id}, {"key", p.key}, {"name", p.name}});
                return Answer{200, Json{{"values", values}, {"isLast", true}}.dump()};
            }
            const std::string prefix = "/rest/api/3/issue/createmeta/";
            if (request.path.starts_with(prefix)) {
                const std::string id = request.path.substr(prefix.size(), request.path.find('/', prefix.size()) - prefix.size());
                Json values = Json::array();
                for (const auto& t : types[id]) values.push_back({{"id", t.id}, {"name", t.name}});
                return Answer{200, Json{{"issueTypes", values}}.dump()};
            }
            return service(request);
        });
    }

    JiraRows& makeRows(bool preview = false) {
        rows = std::make_unique<JiraRows>(store, keychain, queue, preview);
        return *rows;
    }

    JiraConnectSheet& openSheet() {
        const auto& jira = store.current().integrations.jira;
        sheet = std::make_unique<JiraConnectSheet>(
            jira.site, jira.email, queue,
            [this](const std::string& s, const std::string& e, const std::string& t, std::vector<Project> p) {
                rows->didConnect(s, e, t, std::move(p));
            },
            [this] { ++dismissed; });
        return *sheet;
    }

    void settle() { settleBackgroundWork(queue); }
    const JiraSettings& stored() const { return store.current().integrations.jira; }

    TemporaryFolder folder;
    ScriptedHTTPSServer server{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", server.authorityFile().string()},
                                   {"TOVRIN_JIRA_URL", server.baseURL()}}};
    ManualMainQueue queue;
    MemoryKeychain keychain;
    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
    std::vector<Project> projects{{"10000", "PLAT", "Platform"}};
    std::map<std::string, std::vector<Type>> types{{"10000", {{"1", "Epic"}, {"2", "Story"}, {"3", "Task"}, {"4", "Bug"}}},
                                                   {"10001", {}}};
    std::unique_ptr<JiraRows> rows;
    std::unique_ptr<JiraConnectSheet> sheet;
    int dismissed = 0;
};

TEST_F(JiraRowsTest, theSheetConnectsOnlyWithASiteAnEmailAndAToken) {
    struct Case {
        std::string site;
        std::string email;
        std::string token;
        bool can;
    };
    const Case cases[] = {
        {"acme", "ana@acme.test", "t", true},
        {"HTTP://Acme.Example.com/x", "ana@acme.test", "t", true},
        {"acme corp", "ana@acme.test", "t", false},
        {"acme_corp", "ana@acme.test", "t", false},
        {"ftp://acme.example.com", "ana@acme.test", "t", false},
        {"acme/..", "ana@acme.test", "t", true}, // the path is dropped: only the host is kept
        {"acme\x01", "ana@acme.test", "t", false},
        {"", "ana@acme.test", "t", false},
        {"acme", "ana.acme.test", "t", false},
        {"acme", "ana@acme.test", " \t ", false},
    };
    makeRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site + " / " + c.email);
        auto& form = openSheet();
        form.site = c.site;
        form.email = c.email;
        form.token = c.token;
        EXPECT_EQ(form.canConnect(), c.can);
        if (!c.can) {
            form.connect();
            EXPECT_FALSE(form.checking());
        }
    }
    settle();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(JiraRowsTest, connectingWithOneProjectChoosesItAndItsDefaultTypes) {
    Settings settings = store.current();
    settings.integrations.jira.projectID = "OLD";
    store.save(settings);
    auto& jira = makeRows();
    jira.refresh();
    EXPECT_FALSE(jira.connected());
    EXPECT_EQ(jira.detail(), "Jira Cloud, with your email and an API token");

    auto& form = openSheet();
    form.site = "ACME";
    form.email = " ana@acme.test\t";
    form.token = "good-token\n";
    form.connect();
    EXPECT_EQ(form.connectTitle(), "Checking\u2026");
    settle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(jira.connected());
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::jira), "good-token");
    EXPECT_EQ(stored().site, "https://acme.atlassian.net");
    EXPECT_EQ(stored().email, "ana@acme.test");
    EXPECT_EQ(stored().projectID, "10000");
    EXPECT_EQ(stored().issueTypeID, "3");
    EXPECT_EQ(stored().issueTypeName, "Task");
    EXPECT_EQ(stored().bugTypeID, "4");
    EXPECT_EQ(jira.projectMenuTitle(), "PLAT \u00b7 Platform");
    EXPECT_EQ(jira.detail(), "acme.atlassian.net \u00b7 ana@acme.test");
    EXPECT_EQ(jira.types().size(), 4u);

    jira.chooseIssueType({"2", "Story"});
    EXPECT_EQ(stored().issueTypeName, "Story");
    EXPECT_EQ(stored().bugTypeID, "4");
}

TEST_F(JiraRowsTest, aRefusedTokenOrARefusingKeyringStoresNothing) {
    auto& jira = makeRows();
    auto& form = openSheet();
    form.site = "acme";
    form.email = "ana@acme.test";
    form.token = "wrong";
    form.connect();
    settle();
    EXPECT_EQ(form.status(), "Jira didn\u2019t accept the token");
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(form.token, "wrong");
    EXPECT_EQ(keychain.size(), 0u);
    EXPECT_EQ(stored().site, "");

    keychain.failing = true;
    form.token = "good-token";
    form.connect();
    settle();
    EXPECT_EQ(form.status(), "Couldn\u2019t save the token in the keyring: the keyring is not available");
    EXPECT_FALSE(jira.connected());
    EXPECT_EQ(stored().site, "");
}

TEST_F(JiraRowsTest, severalProjectsKeepTheStoredOneOrTakeTheFirst) {
    projects = {{"10001", "WEB", "Web"}, {"10000", "PLAT", "Platform"}};
    for (const std::string before : {"10000", ""}) {
        SCOPED_TRACE(before);
        Settings settings = store.current();
        settings.integrations.jira = {.projectID = before, .projectKey = "PLAT", .projectName = before.empty() ? "" : "Platform"};
        store.save(settings);
        auto& jira = makeRows();
        auto& form = openSheet();
        form.site = "acme";
        form.email = "ana@acme.test";
        form.token = "good-token";
        form.connect();
        settle();
        EXPECT_EQ(jira.projects(), projects);
        EXPECT_EQ(stored().projectID, before.empty() ? "10001" : "10000");
        // The first project has no types: nothing is chosen and the target is not ready.
        EXPECT_EQ(jira.types().size(), before.empty() ? 0u : 4u);
        EXPECT_EQ(jira.typeMenuTitle(), "Issue Type");
    }
}

TEST_F(JiraRowsTest, aLateAnswerForAnEarlierProjectChangesNothing) {
    projects = {{"10000", "PLAT", "Platform"}, {"10001", "WEB", "Web"}};
    TaskTokens::save(keychain, "good-token", TaskTarget::jira);
    Settings settings = store.current();
    settings.integrations.jira = {.site = "acme", .email = "ana@acme.test"};
    store.save(settings);
    auto& jira = makeRows();
    jira.chooseProject(projects[0]);
    jira.chooseProject(projects[1]); // before the first answer is in
    settle();
    EXPECT_EQ(stored().projectID, "10001");
    EXPECT_EQ(stored().issueTypeID, "");
    EXPECT_TRUE(jira.types().empty());
}

TEST_F(JiraRowsTest, refreshLoadsAndDisconnectForgetsAllButTheSiteAndEmail) {
    TaskTokens::save(keychain, "good-token", TaskTarget::jira);
    Settings settings = store.current();
    settings.integrations.jira = {.site = "acme", .email = "ana@acme.test", .projectID = "10000", .projectKey = "PLAT",
                                  .projectName = "Platform", .issueTypeID = "3", .issueTypeName = "Task", .bugTypeID = "4"};
    store.save(settings);
    auto& jira = makeRows();
    jira.refresh();
    EXPECT_TRUE(jira.connected());
    jira.disconnect(); // while the load is still out
    settle();
    EXPECT_FALSE(jira.connected());
    EXPECT_TRUE(jira.projects().empty());
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::jira), std::nullopt);
    EXPECT_EQ(stored(), (JiraSettings{.site = "acme", .email = "ana@acme.test"}));
    EXPECT_EQ(openSheet().site, "acme");
}

TEST_F(JiraRowsTest, aStoredSiteThatIsNoAddressSendsTheTokenNowhere) {
    TaskTokens::save(keychain, "good-token", TaskTarget::jira);
    Settings settings = store.current();
    settings.integrations.jira = {.site = "not a site", .email = "ana@acme.test", .projectID = "10000"};
    store.save(settings);
    unsetenv("TOVRIN_JIRA_URL");
    auto& jira = makeRows();
    jira.refresh();
    settle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(jira.projects().empty());
    EXPECT_EQ(jira.detail().find("not a site"), std::string::npos);
}

TEST_F(JiraRowsTest, aPreviewIsConnectedExactlyWhenConfigured) {
    TaskTokens::save(keychain, "good-token", TaskTarget::jira);
    auto& jira = makeRows(true);
    jira.refresh();
    EXPECT_FALSE(jira.connected());
    Settings settings = store.current();
    settings.integrations.jira = {.site = "acme", .email = "a@b", .projectID = "1", .issueTypeID = "2"};
    store.save(settings);
    jira.refresh();
    EXPECT_TRUE(jira.connected());
    settle();
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace tovrin
