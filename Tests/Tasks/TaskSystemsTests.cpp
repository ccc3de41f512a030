#include <gtest/gtest.h>

#include <functional>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/AsanaClient.hpp"
#include "OrvelCore/Tasks/JiraClient.hpp"
#include "OrvelCore/Tasks/LinearClient.hpp"
#include "OrvelCore/Tasks/NotionClient.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "Support/LogCapture.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TaskServiceDoubles.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TaskDraft fullDraft() {
    TaskDraft draft;
    draft.title = "Fix <export> & zip";
    draft.longText = "Fix <export> & zip\nwith \"care\"";
    draft.kind = SummaryDocument::Kind::bugs;
    draft.linkLabel = "1:15 in Weekly";
    draft.link = "tovrin://recordings/open?id=r&t=75";
    draft.quote = "We ship Friday.";
    draft.summary = "Short summary.";
    draft.from = "From a recording of Mon 1 Dec \u00B7 10:00 \u00B7 30:05.";
    return draft;
}

TaskDraft bareDraft() {
    TaskDraft draft;
    draft.title = "Send notes";
    draft.linkLabel = "Weekly";
    draft.link = "tovrin://recordings/open?id=r";
    draft.from = "From a recording of Mon.";
    return draft;
}

TEST(TaskSystemBodies, theJiraDocumentHasItsBlocksInOrder) {
    EXPECT_EQ(JiraClient::document(bareDraft()), json::parse(R"({"type": "doc", "version": 1, "content": [
        {"type": "paragraph", "content": [{"type": "text", "text": "Weekly",
            "marks": [{"type": "link", "attrs": {"href": "tovrin://recordings/open?id=r"}}]}]},
        {"type": "paragraph", "content": [{"type": "text", "text": "From a recording of Mon."}]}]})"));
    const Json full = JiraClient::document(fullDraft());
    ASSERT_EQ(full["content"].size(), 5u);
    EXPECT_EQ(full["content"][2]["type"], "blockquote");
    EXPECT_EQ(full["content"][3]["content"][0], json::parse(R"({"type": "text", "text": "Summary: ", "marks": [{"type": "strong"}]})"));
    EXPECT_FALSE(full["content"][3]["content"][1].contains("marks"));
}

TEST(TaskSystemBodies, asanaNotesEscapeOnceAndEndEachPartAsTheServiceReadsIt) {
    EXPECT_EQ(AsanaClient::htmlNotes(bareDraft()),
              "<body><a href=\"tovrin://recordings/open?id=r\">Weekly</a>\n\nFrom a recording of Mon.</body>");
    EXPECT_EQ(AsanaClient::htmlNotes(fullDraft()),
              "<body>Fix &lt;export&gt; &amp; zip\nwith &quot;care&quot;\n\n"
              "<a href=\"tovrin://recordings/open?id=r&amp;t=75\">1:15 in Weekly</a>\n\n"
              "<blockquote>We ship Friday.</blockquote>\n<strong>Summary</strong>: Short summary.\n\n"
              "From a recording of Mon 1 Dec \u00B7 10:00 \u00B7 30:05.</body>");
    TaskDraft entity = bareDraft();
    entity.longText = "a &amp; b";
    EXPECT_NE(AsanaClient::htmlNotes(entity).find("a &amp;amp; b"), std::string::npos);
    EXPECT_EQ(AsanaClient::plainNotes(fullDraft()),
              "Fix <export> & zip\nwith \"care\"\n\n1:15 in Weekly: tovrin://recordings/open?id=r&t=75\n\n"
              "\u201CWe ship Friday.\u201D\n\nSummary: Short summary.\n\nFrom a recording of Mon 1 Dec \u00B7 10:00 \u00B7 30:05.");
}

TEST(TaskSystemBodies, theNotionPageClipsItsTextsAndShowsTheDeepLinkAsCode) {
    NotionSettings settings;
    settings.titleProperty = "Name";
    settings.descriptionProperty = "Notes";
    settings.statusProperty = "Status";
    settings.statusValue = "To do";
    settings.statusType = "select";
    settings.urlProperty = "Link";
    TaskDraft draft = bareDraft();
    draft.title = std::string(2500, 'x');
    draft.quote = "Said";
    const Json properties = NotionClient::pageProperties(draft, settings);
    EXPECT_EQ(Unicode::characterCount(properties["Name"]["title"][0]["text"]["content"].get<std::string>()), 2000u);
    EXPECT_EQ(properties["Notes"]["rich_text"][0]["text"]["content"], "Said");
    EXPECT_EQ(properties["Status"], json::parse(R"({"select": {"name": "To do"}})"));
    EXPECT_EQ(properties["Link"], json::parse(R"({"url": "tovrin://recordings/open?id=r"})"));
    EXPECT_EQ(NotionClient::pageBlocks(bareDraft(), "up1"), json::parse(R"([
        {"object": "block", "type": "paragraph", "paragraph": {"rich_text": [
            {"type": "text", "text": {"content": "Weekly  "}},
            {"type": "text", "text": {"content": "tovrin://recordings/open?id=r"}, "annotations": {"bold": false, "code": true}}]}},
        {"object": "block", "type": "paragraph", "paragraph": {"rich_text": [{"type": "text", "text": {"content": "From a recording of Mon."}}]}},
        {"object": "block", "type": "image", "image": {"type": "file_upload", "file_upload": {"id": "up1"}}}])"));
    settings.urlProperty = "Name";
    EXPECT_EQ(NotionClient::pageProperties(draft, settings)["Name"], json::parse(R"({"url": "tovrin://recordings/open?id=r"})"));
}

TEST(TaskSystemBodies, theLinearRequestBodyIsSorted) {
    EXPECT_EQ(LinearClient::requestBody(LinearClient::teamsQuery, Json::object()),
              R"({"query":"query { teams(first: 50) { nodes { id name key } } }","variables":{}})");
}

TEST(JiraClient, normalisesTypedSites) {
    struct Case {
        const char* typed;
        std::optional<std::string> site;
    };
    const Case cases[] = {
        {"  Acme \n", "https://acme.atlassian.net"},
        {"http://acme.example.com:8080/jira?x=1", "https://acme.example.com"},
        {"ftp://acme.example.com", std::nullopt},
        {"acme_corp", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(JiraClient::siteURL(c.typed), c.site);
    }
    using Type = JiraClient::IssueType;
    EXPECT_EQ(JiraClient::defaultTypes({{"1", "Epic"}, {"2", "Story"}, {"3", "Bug"}}).first, (Type{"2", "Story"}));
    EXPECT_EQ(JiraClient::defaultTypes({{"1", "Epic"}}).first, (Type{"1", "Epic"}));
    EXPECT_EQ(JiraClient::defaultTypes({{"1", "task"}, {"2", "BUG"}}).second, (Type{"2", "BUG"}));
    EXPECT_EQ(JiraClient::errorMessage(json::parse(R"({"errorMessages": ["No"], "errors": {"summary": "S", "description": "D"}})")),
              "No; description: D; summary: S");
}

class TaskSystemsTest : public ::testing::Test {
protected:
    TaskSystemsTest() {
        IntegrationSettings& s = settings;
        s.linearTeamID = "T1";
        s.jira = {.site = "acme", .email = "ana@acme.test", .projectID = "10000", .issueTypeID = "3", .bugTypeID = "4"};
        s.asana = {.projectID = "P1", .sectionID = "S1"};
        s.notion = {.databaseID = "db1", .titleProperty = "Name", .descriptionProperty = "Notes"};
        for (const TaskTarget target : allCases<TaskTarget>()) TaskTokens::save(keychain, "good-token", target);
    }

    void serve(TaskTarget target, const std::string& token = "good-token") {
        switch (target) {
        case TaskTarget::linear: server.setHandler(TaskServiceDoubles::linear(server.baseURL(), token)); break;
        case TaskTarget::jira: server.setHandler(TaskServiceDoubles::jira("ana@acme.test", token)); break;
        case TaskTarget::asana: server.setHandler(TaskServiceDoubles::asana(server.baseURL(), token)); break;
        case TaskTarget::notion: server.setHandler(TaskServiceDoubles::notion(server.baseURL(), token)); break;
        }
    }

    TemporaryFolder folder;
    ScriptedHTTPSServer server{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", server.authorityFile().string()},
                                   {"TOVRIN_LINEAR_URL", server.baseURL() + "/graphql"},
                                   {"TOVRIN_JIRA_URL", server.baseURL()},
                                   {"TOVRIN_ASANA_URL", server.baseURL() + "/api/1.0/"},
                                   {"TOVRIN_NOTION_URL", server.baseURL() + "/v1/"}}};
    IntegrationSettings settings;
    MemoryKeychain keychain;
};

TEST_F(TaskSystemsTest, eachSystemCreatesTheTaskWithItsCardAndReportsItsKeyAndLink) {
    struct Case {
        TaskTarget target;
        std::string title;
        std::string url;
        std::vector<std::string> paths;
    };
    const std::string base = server.baseURL();
    const Case cases[] = {
        {TaskTarget::linear, "PLAT-7", base + "/issue/PLAT-7", {"/graphql", "/storage/card", "/graphql"}},
        {TaskTarget::jira, "PLAT-1", "https://acme.atlassian.net/browse/PLAT-1", {"/rest/api/3/issue", "/rest/api/3/issue/PLAT-1/attachments"}},
        {TaskTarget::asana, "Fix <export> & zip\nwith \"care\"", base + "/0/1/1209",
         {"/api/1.0/tasks", "/api/1.0/sections/S1/addTask", "/api/1.0/attachments"}},
        {TaskTarget::notion, "TASK-42", base + "/page-1", {"/v1/file_uploads", "/v1/file_uploads/up1/send", "/v1/pages"}},
    };
    TaskDraft draft = fullDraft();
    draft.evidence = TaskDraft::Evidence{std::string("\x89PNG\r\n\x1a\n", 8), "01 Fix \"export\".png"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TaskTargets::title(c.target)));
        serve(c.target);
        LogCapture log;
        const std::size_t before = server.requests().size();
        const CreatedTask task = TaskTargets::system(c.target, settings, keychain)->create(draft);
        EXPECT_EQ(task.title, c.title);
        EXPECT_EQ(task.url, c.url);
        const auto seen = server.requests();
        std::vector<std::string> paths;
        for (std::size_t index = before; index < seen.size(); ++index) paths.push_back(seen[index].path);
        EXPECT_EQ(paths, c.paths);
        EXPECT_TRUE(log.lines().empty()) << "no part of the creation failed: " << (log.lines().empty() ? "" : log.lines().front());
    }
    // Jira took the bug type for a draft of the bugs kind.
    for (const auto& request : server.requests()) {
        if (request.path == "/rest/api/3/issue") {
            EXPECT_EQ(json::parse(request.body)["fields"]["issuetype"]["id"], "4");
        }
    }
}

TEST_F(TaskSystemsTest, aRefusedTokenIsReportedAsExpiredAndChangesNothing) {
    for (const TaskTarget target : allCases<TaskTarget>()) {
        SCOPED_TRACE(std::string(TaskTargets::title(target)));
        serve(target, "other-token");
        const IntegrationSettings before = settings;
        try {
            TaskTargets::system(target, settings, keychain)->create(bareDraft());
            ADD_FAILURE() << "no error";
        } catch (const TaskTargetError& error) {
            EXPECT_EQ(error.errorCase(), TaskTargetError::Case::expired);
            EXPECT_EQ(error.userMessage(), std::string(TaskTargets::title(target)) + " refused the token: reconnect it in Settings");
        }
        EXPECT_EQ(settings, before);
        EXPECT_EQ(TaskTokens::read(keychain, target), "good-token");
    }
}

TEST_F(TaskSystemsTest, anUnconfiguredOrTokenlessTargetIsNotConnected) {
    TaskTokens::remove(keychain, TaskTarget::asana);
    EXPECT_THROW(TaskTargets::system(TaskTarget::asana, settings, keychain), TaskTargetError);
    settings.notion.titleProperty.clear();
    try {
        TaskTargets::system(TaskTarget::notion, settings, keychain);
        ADD_FAILURE() << "no error";
    } catch (const TaskTargetError& error) {
        EXPECT_EQ(error.userMessage(), "Connect Notion in Settings first");
    }
}

TEST_F(TaskSystemsTest, aJiraSiteThatCannotBeAnAddressFailsBeforeSending) {
    serve(TaskTarget::jira);
    settings.jira.site = "acme corp";
    try {
        TaskTargets::system(TaskTarget::jira, settings, keychain)->create(bareDraft());
        ADD_FAILURE() << "no error";
    } catch (const TaskTargetError& error) {
        EXPECT_EQ(error.userMessage(), "Couldn\u2019t reach Jira");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TaskSystemsTest, asanaRepeatsARichTextRejectionOnceInPlainText) {
    std::vector<bool> rich;
    server.setHandler([&](const ScriptedHTTPSServer::Request& request) {
        const Json data = json::parse(request.body)["data"];
        rich.push_back(data.contains("html_notes"));
        if (data.contains("html_notes")) return ScriptedHTTPSServer::Answer{400, R"({"errors": [{"message": "XML is invalid"}]})"};
        return ScriptedHTTPSServer::Answer{201, R"({"data": {"gid": "9"}})"};
    });
    settings.asana.sectionID.clear();
    EXPECT_EQ(TaskTargets::system(TaskTarget::asana, settings, keychain)->create(bareDraft()).title, "Send notes");
    EXPECT_EQ(rich, (std::vector<bool>{true, false}));
    server.setHandler([](const ScriptedHTTPSServer::Request&) {
        return ScriptedHTTPSServer::Answer{403, R"({"errors": [{"message": "html_notes not allowed"}]})"};
    });
    const std::size_t before = server.requests().size();
    EXPECT_THROW(TaskTargets::system(TaskTarget::asana, settings, keychain)->create(bareDraft()), TaskTargetError);
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(TaskSystemsTest, aFailedPlacementOrAttachmentOnlyLeavesALine) {
    server.setHandler([base = server.baseURL()](const ScriptedHTTPSServer::Request& request) {
        if (request.path == "/api/1.0/tasks") return ScriptedHTTPSServer::Answer{201, R"({"data": {"gid": "77"}})"};
        return ScriptedHTTPSServer::Answer{404, R"({"errors": [{"message": "Unknown object"}]})"};
    });
    TaskDraft draft = bareDraft();
    draft.evidence = TaskDraft::Evidence{"png", "card.png"};
    LogCapture log;
    EXPECT_EQ(TaskTargets::system(TaskTarget::asana, settings, keychain)->create(draft).title, "Send notes");
    EXPECT_TRUE(log.contains("asana: section for 77: Asana: Unknown object"));
    EXPECT_TRUE(log.contains("asana: attachment for 77: "));
}

TEST_F(TaskSystemsTest, linearTellsAnOutageFromABadKey) {
    struct Case {
        int status;
        const char* body;
        std::string message;
    };
    const Case cases[] = {
        {500, "", "Couldn\u2019t reach Linear"},
        {400, "{}", "Linear didn\u2019t accept the key"},
        // A page of some proxy, or nothing at all, blames no key.
        {200, "<html><body>Sign in to the network</body></html>", "Linear\u2019s reply wasn\u2019t understood"},
        {200, "", "Linear\u2019s reply wasn\u2019t understood"},
        {200, "{}", "Linear\u2019s reply wasn\u2019t understood"},
        {200, R"({"data": {}, "errors": [{"message": "Boom"}]})", "Linear: Boom"},
        {401, R"({"errors": [{"message": "x", "extensions": {"code": "FORBIDDEN"}}]})",
         "Linear refused the token: reconnect it in Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.setHandler([&](const ScriptedHTTPSServer::Request&) { return ScriptedHTTPSServer::Answer{c.status, c.body}; });
        try {
            LinearClient("k").teams();
            ADD_FAILURE() << "no error";
        } catch (const TaskTargetError& error) {
            EXPECT_EQ(error.userMessage(), c.message);
        }
    }
}

TEST_F(TaskSystemsTest, notionSendsTheCardOnlyToItsOwnHost) {
    server.setHandler([base = server.baseURL()](const ScriptedHTTPSServer::Request& request) {
        if (request.path == "/v1/file_uploads") {
            return ScriptedHTTPSServer::Answer{200, R"({"id": "up1", "upload_url": "https://files.example/up1"})"};
        }
        return ScriptedHTTPSServer::Answer{200, R"({"url": "https://notion.example/p"})"};
    });
    TaskDraft draft = bareDraft();
    draft.evidence = TaskDraft::Evidence{"png", "card.png"};
    LogCapture log;
    const CreatedTask task = TaskTargets::system(TaskTarget::notion, settings, keychain)->create(draft);
    EXPECT_EQ(task.title, "Send notes");
    EXPECT_TRUE(log.contains("notion: card upload: "));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/v1/pages");
    EXPECT_EQ(json::parse(seen[1].body)["children"].size(), 2u);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(TaskSystemsTest, asanaListsProjectsByNameWithItsQueryInOrder) {
    server.setHandler([](const ScriptedHTTPSServer::Request&) {
        return ScriptedHTTPSServer::Answer{200, R"({"data": [{"gid": "1", "name": "beta"}, {"gid": 2, "name": "skipped"},
                                                              {"gid": "3", "name": "Alpha"}, {"gid": "4"}, {"gid": "5", "name": "gamma"}, {"gid": "6", "name": "Zeta"}]})"};
    });
    const auto projects = AsanaClient("good-token").projects("42");
    std::vector<std::string> names;
    for (const auto& project : projects) names.push_back(project.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma", "Zeta"}));
    EXPECT_EQ(server.requests().back().query, "archived=false&limit=100&opt_fields=name&workspace=42");
    EXPECT_EQ(server.requests().back().path, "/api/1.0/projects");
}

// The names a task system gives its teams, projects and databases are shown in the settings
// window and the send sheet, less the direction controls that would turn them around there and
// the characters that would hide a part of them.
TEST_F(TaskSystemsTest, theNamesOfTeamsProjectsAndDatabasesLoseTheirDirectionControlsAndHiddenCharacters) {
    server.setHandler([](const ScriptedHTTPSServer::Request& request) {
        if (request.path.find("project/search") != std::string::npos)
            return ScriptedHTTPSServer::Answer{
                200, R"({"values": [{"id": "1", "key": "PAY", "name": "Pay gnp\u202e.exe"}]})"};
        return ScriptedHTTPSServer::Answer{
            200,
            R"({"data": {"teams": {"nodes": [{"id": "t1", "name": "Big \u202eevil\u202c\u2028Team", "key": "E\u2066N\u200bG"}]}}})"};
    });
    EXPECT_EQ(LinearClient("k").teams(), (std::vector<LinearClient::Team>{{"t1", "Big evil Team", "ENG"}}));
    EXPECT_EQ(JiraClient("acme", "ana@acme.test", "good-token").projects(),
              (std::vector<JiraClient::Project>{{"1", "PAY", "Pay gnp.exe"}}));
    EXPECT_EQ(JiraClient::issueTypesIn(json::parse(R"({"issueTypes": [{"id": "3", "name": "Ta\u2066sk"}]})")),
              (std::vector<JiraClient::IssueType>{{"3", "Task"}}));
    EXPECT_EQ(AsanaClient::items(json::parse(R"({"data": [{"gid": "1", "name": "\u2067Laun\u00adch\u2069\ufeff"}]})")),
              (std::vector<AsanaClient::Item>{{"1", "Launch"}}));
    const auto database = NotionClient::Database::parse(json::parse(
        R"({"id": "db1", "title": [{"plain_text": "Road\u202e"}, {"plain_text": "map\u2060"}], "properties": {
            "St\u200batus": {"type": "status", "name": "St\u200batus", "status": {
                "options": [{"id": "o1", "name": "\u202eod oT\u202c"}, {"id": "o2", "name": "Do\u2029ne"}],
                "groups": [{"name": "To-do", "option_ids": ["o1"]}]}},
            "Name\u202e": {"type": "title", "title": {}}}})"));
    ASSERT_TRUE(database);
    EXPECT_EQ(database->name, "Roadmap");
    // The fields sheet lists these: a crafted option would otherwise read "To do" there.
    EXPECT_EQ(database->properties,
              (std::vector<NotionClient::Property>{{"Name", "title", {}, {}},
                                                   {"Status", "status", {"od oT", "Do ne"}, {"od oT"}}}));
}

TEST_F(TaskSystemsTest, aPageOrAnObjectOfAnotherShapeWithStatus200IsAnErrorNamingTheService) {
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {"Asana account", [] { AsanaClient("good-token").me(); }, "Couldn\u2019t reach Asana"},
        {"Asana projects", [] { AsanaClient("good-token").projects("42"); }, "Couldn\u2019t reach Asana"},
        {"Jira projects", [] { JiraClient("acme", "ana@acme.test", "good-token").projects(); }, "Couldn\u2019t reach Jira"},
        {"Notion account", [] { NotionClient("good-token").me(); }, "Couldn\u2019t reach Notion"},
        {"Notion databases", [] { NotionClient("good-token").databases(); }, "Couldn\u2019t reach Notion"},
    };
    const ScriptedHTTPSServer::Answer answers[] = {
        {200, "<!DOCTYPE html><html><body>Sign in to the network</body></html>", "text/html", {}},
        {200, R"({"unexpected": true})"},
    };
    for (const auto& answer : answers) {
        server.setHandler([&](const ScriptedHTTPSServer::Request&) { return answer; });
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " given " + answer.body);
            try {
                c.read();
                ADD_FAILURE() << "no error";
            } catch (const TaskTargetError& error) {
                EXPECT_EQ(error.userMessage(), c.message);
            }
        }
    }
}

TEST(NotionDatabases, propertiesAreSortedAndTheMappingIsSuggested) {
    const Json result = json::parse(R"({"id": "db1", "title": [{"plain_text": "Road"}, {"x": 1}, {"plain_text": "map"}],
        "properties": {
            "status": {"type": "status", "status": {
                "options": [{"id": "a", "name": "Backlog"}, {"id": "b", "name": "Next"}, {"id": "c", "name": "Done"}],
                "groups": [{"name": "To - do", "option_ids": ["b"]}, {"name": "Done", "option_ids": ["c"]}]}},
            "Owner": {"type": "people"},
            "budget": {"type": "number"},
            "Task": {"type": "title"},
            "notes": {"type": "rich_text"},
            "Details": {"type": "rich_text"},
            "Body": {"type": "rich_text"},
            "Website": {"type": "url"},
            "Link": {"type": "url"},
            "broken": {"type": 3}}})");
    const auto database = NotionClient::Database::parse(result);
    ASSERT_TRUE(database);
    EXPECT_EQ(database->name, "Roadmap");
    std::vector<std::string> names;
    for (const auto& property : database->properties) names.push_back(property.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Body", "budget", "Details", "Link", "notes", "Owner", "status", "Task", "Website"}));
    const NotionSettings suggested = NotionSuggestions::suggested(*database);
    EXPECT_EQ(suggested.titleProperty, "Task");
    EXPECT_EQ(suggested.descriptionProperty, "Details");
    EXPECT_EQ(suggested.urlProperty, "Link");
    EXPECT_EQ(suggested.statusProperty, "status");
    EXPECT_EQ(suggested.statusType, "status");
    EXPECT_EQ(suggested.statusValue, "Next");
    EXPECT_EQ(NotionClient::Database::parse(json::parse(R"({"id": "x", "title": []})"))->name, "Untitled");
    EXPECT_FALSE(NotionClient::Database::parse(json::parse(R"({"id": 5})")));
}

TEST(NotionDatabases, aToDoGroupIsNamedWithOnlySpacesIgnored) {
    for (const auto& [group, isToDo] : std::vector<std::pair<std::string, bool>>{
             {"To-do", true}, {"TO-DO", true}, {"To - do", true}, {"To do", false}, {"Todo", false}}) {
        SCOPED_TRACE(group);
        const Json property = {{"type", "status"},
                               {"status", {{"options", {{{"id", "a"}, {"name", "Open"}}}},
                                           {"groups", {{{"name", group}, {"option_ids", {"a"}}}}}}}};
        EXPECT_EQ(NotionClient::Property::parse("S", property)->todo.size(), isToDo ? 1u : 0u);
    }
}

TEST(NotionPages, theCreatedTaskTakesTheUniqueIdElseTheDraftsText) {
    TaskDraft draft;
    draft.title = "Short";
    EXPECT_EQ(NotionClient::createdTask(json::parse(R"({"properties": {"ID": {"type": "unique_id", "unique_id": {"number": 42}}}})"), draft).title, "42");
    EXPECT_EQ(NotionClient::createdTask(json::parse(R"({"url": "not a url", "properties": {}})"), draft), (CreatedTask{"Short", std::nullopt}));
    draft.longText = "Short and long";
    EXPECT_EQ(NotionClient::createdTask(Json::object(), draft).title, "Short and long");
}

} // namespace
} // namespace tovrin
