#include "OrvelCore/Tasks/TaskHTTP.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/ScriptedHTTPSServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TaskHTTP::Service asana() {
    return {"Asana", "Your Asana account can\u2019t add tasks to this project. Ask its owner to make you an editor",
            std::nullopt, [](const Json& answer) -> std::optional<std::string> {
                const auto errors = answer.find("errors");
                if (errors == answer.end() || !errors->is_array() || errors->empty()) return std::nullopt;
                const Json& first = errors->front();
                if (!first.is_object() || !first.contains("message") || !first["message"].is_string()) return std::nullopt;
                return first["message"].get<std::string>();
            }};
}

TaskHTTP::Service notion() {
    return {"Notion", "Needs Insert content", "Notion can\u2019t see that database",
            [](const Json& answer) -> std::optional<std::string> {
                if (answer.contains("message") && answer["message"].is_string()) return answer["message"].get<std::string>();
                return std::nullopt;
            }};
}

TEST(TaskHTTP, aJsonRequestSetsItsOwnContentTypeAndAcceptOverTheCallers) {
    const auto request = TaskHTTP::jsonRequest("https://x.example/tasks", "POST",
                                               {{"content-type", "text/plain"}, {"Authorization", "Bearer t"}},
                                               Json{{"b", 1}, {"a", "x/y"}});
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("authorization"), "Bearer t");
    EXPECT_EQ(request.body, R"({"a":"x\/y","b":1})");
    EXPECT_EQ(request.timeout, std::chrono::seconds(30));
    const auto bodiless = TaskHTTP::jsonRequest("https://x.example/me", "GET", {}, std::nullopt);
    EXPECT_EQ(bodiless.header("Content-Type"), std::nullopt);
    EXPECT_FALSE(bodiless.body);
}

TEST(TaskHTTP, aBodyThatCannotBeWrittenFailsTheRequestInsteadOfSendingItEmpty) {
    EXPECT_THROW(TaskHTTP::jsonRequest("https://x.example", "POST", {}, Json{{"n", std::nan("")}}), JsonError);
}

TEST(TaskHTTP, theUploadBodyHasItsPartsInOrder) {
    const auto withField = TaskHTTP::pngUpload("https://x.example/attachments", {{"Authorization", "Bearer t"}},
                                               {{"parent", "123"}}, std::string("\x89PNG", 4), "01 \"Fix\".png", "tovrin-B");
    EXPECT_EQ(withField.header("Content-Type"), "multipart/form-data; boundary=tovrin-B");
    EXPECT_EQ(withField.method, "POST");
    EXPECT_EQ(withField.timeout, std::chrono::seconds(60));
    EXPECT_EQ(*withField.body, "--tovrin-B\r\nContent-Disposition: form-data; name=\"parent\"\r\n\r\n123\r\n"
                               "--tovrin-B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"01 'Fix'.png\"\r\n"
                               "Content-Type: image/png\r\n\r\n\x89PNG\r\n--tovrin-B--\r\n");
    const auto bare = TaskHTTP::pngUpload("https://x.example", {}, {}, "P", "a.png", "tovrin-C");
    EXPECT_EQ(bare.body->rfind("--tovrin-C\r\nContent-Disposition: form-data; name=\"file\"", 0), 0u);
    EXPECT_NE(TaskHTTP::newBoundary(), TaskHTTP::newBoundary());
    EXPECT_EQ(TaskHTTP::newBoundary().rfind("tovrin-", 0), 0u);
}

TEST(TaskHTTP, answersMapToTheirErrorsAndSentences) {
    struct Case {
        const char* name;
        long status;
        const char* body;
        bool notionService;
        TaskTargetError::Case expected;
        std::string message;
    };
    const std::string forbidden = asana().forbidden;
    const Case cases[] = {
        {"401 whatever the body", 401, R"({"errors": [{"message": "x"}]})", false, TaskTargetError::Case::expired,
         "Asana refused the token: reconnect it in Settings"},
        {"403 with a message", 403, R"({"errors": [{"message": "Not an editor"}, {"message": "two"}]})", false,
         TaskTargetError::Case::forbidden, forbidden + " (Asana: Not an editor)"},
        {"403 without", 403, "", false, TaskTargetError::Case::forbidden, forbidden},
        {"404 with a message", 404, R"({"errors": [{"message": "No project"}]})", false, TaskTargetError::Case::forbidden,
         "Asana: No project"},
        {"404 without", 404, "not json", false, TaskTargetError::Case::forbidden, forbidden},
        {"404 with the service's own text", 404, R"({"message": "x"})", true, TaskTargetError::Case::forbidden,
         "Notion can\u2019t see that database"},
        {"429 even with a message", 429, R"({"errors": [{"message": "slow"}]})", false, TaskTargetError::Case::rejected,
         "Asana is busy: try again in a minute"},
        {"500 with a message", 500, R"({"errors": [{"message": "Oops"}]})", false, TaskTargetError::Case::rejected,
         "Asana: Oops"},
        {"500 without", 500, "<html>", false, TaskTargetError::Case::rejected, "Asana didn\u2019t accept the task"},
        {"400 with an empty errors list", 400, R"({"errors": []})", false, TaskTargetError::Case::rejected,
         "Asana didn\u2019t accept the task"},
        {"400 cut short", 400, R"({"errors": [{"mess)", false, TaskTargetError::Case::rejected,
         "Asana didn\u2019t accept the task"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TaskHTTP::check({c.status, {}, c.body}, c.notionService ? notion() : asana());
            ADD_FAILURE() << "no error";
        } catch (const TaskTargetError& error) {
            EXPECT_EQ(error.errorCase(), c.expected);
            EXPECT_EQ(error.userMessage(), c.message);
        }
    }
}

TEST(TaskHTTP, successfulAnswersGiveTheirObject) {
    EXPECT_EQ(TaskHTTP::check({204, {}, ""}, asana()), Json::object());
    EXPECT_EQ(TaskHTTP::check({200, {}, "[1, 2]"}, asana()), json::parse(R"({"list": [1, 2]})"));
    EXPECT_EQ(TaskHTTP::check({201, {}, R"({"data": {"gid": "1"}})"}, asana())["data"]["gid"], "1");
}

TEST(TaskHTTP, aSuccessThatIsNotJSONOrNestsTooDeeplyIsAnErrorNamingTheService) {
    const std::string nested = "{\"values\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    // 2 MB of empty objects: no task service's answer, and a hundred megabytes once parsed.
    std::string wide = "[{}";
    for (int index = 1; index < 600000; ++index) wide += ",{}";
    wide += "]";
    for (const std::string& body : {std::string("<!DOCTYPE html><html><body>Sign in to the network</body></html>"),
                                    std::string(""), std::string("\"text\""), std::string("{\"cut"), nested, wide}) {
        SCOPED_TRACE(body.substr(0, 40));
        try {
            TaskHTTP::check({200, {}, body}, asana());
            ADD_FAILURE() << "no error";
        } catch (const TaskTargetError& error) {
            EXPECT_EQ(error.userMessage(), "Couldn\u2019t reach Asana");
        }
    }
}

TEST(TaskHTTP, sendsOverHTTPSAndReportsAnUnreachableServiceByName) {
    TemporaryFolder folder;
    ScriptedHTTPSServer server(folder.path());
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", server.authorityFile().string()}});
    server.setHandler([](const ScriptedHTTPSServer::Request& request) {
        if (request.header("Authorization") != "Bearer good") return ScriptedHTTPSServer::Answer{401, "{}"};
        return ScriptedHTTPSServer::Answer{201, R"({"data": {"gid": "42"}})"};
    });
    const auto request = TaskHTTP::jsonRequest(server.baseURL() + "/api/1.0/tasks", "POST",
                                               {{"Authorization", "Bearer good"}}, Json{{"data", {{"name", "T"}}}});
    EXPECT_EQ(TaskHTTP::send(request, asana())["data"]["gid"], "42");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(json::parse(seen[0].body)["data"]["name"], "T");

    auto refused = request;
    refused.setHeader("Authorization", "Bearer bad");
    EXPECT_THROW(TaskHTTP::send(refused, asana()), TaskTargetError);

    auto unreachable = request;
    unreachable.url = "https://127.0.0.1:1/tasks";
    try {
        TaskHTTP::send(unreachable, asana());
        ADD_FAILURE() << "no error";
    } catch (const TaskTargetError& error) {
        EXPECT_EQ(error.userMessage(), "Couldn\u2019t reach Asana");
    }
}

TEST(TaskHTTP, anAnswerLargerThanAnyTaskServiceSendsIsNotTaken) {
    TemporaryFolder folder;
    ScriptedHTTPSServer server(folder.path());
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", server.authorityFile().string()}});
    server.setHandler([](const ScriptedHTTPSServer::Request&) {
        return ScriptedHTTPSServer::Answer{200, R"({"data": {"gid": "1", "notes": ")" + std::string(17u << 20, 'x') + "\"}}"};
    });
    try {
        TaskHTTP::send(TaskHTTP::jsonRequest(server.baseURL() + "/api/1.0/tasks", "POST", {}, Json::object()), asana());
        ADD_FAILURE() << "taken";
    } catch (const TaskTargetError& error) {
        EXPECT_EQ(error.userMessage(), "Couldn\u2019t reach Asana");
    }
}

TEST(TaskHTTP, pathSegmentsAreEncodedAndDotSegmentsRefused) {
    EXPECT_EQ(TaskHTTP::pathSegment("1203", "Asana"), "1203");
    EXPECT_EQ(TaskHTTP::pathSegment("a/b?c#d e", "Asana"), "a%2Fb%3Fc%23d%20e");
    for (const char* id : {"", ".", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(TaskHTTP::pathSegment(id, "Jira"), TaskTargetError);
    }
}

TEST(HTTPExchange, refusesPlainHTTPToAnotherComputerAndBrokenHeadersBeforeSending) {
    HTTPRequest plain;
    plain.url = "http://example.com/x";
    EXPECT_THROW(performHTTP(plain), HTTPTransferError);
    HTTPRequest header;
    header.url = "https://127.0.0.1:1/x";
    header.setHeader("X-Token", "a\r\nInjected: yes");
    EXPECT_THROW(performHTTP(header), HTTPTransferError);
    EXPECT_FALSE(isValidHeaderName("Bad Name"));
    EXPECT_FALSE(isValidHeaderName(""));
    EXPECT_TRUE(isValidHeaderName("X-Api-Key"));
    EXPECT_FALSE(isValidHeaderValue(std::string("a\0b", 3)));
}

TEST(HTTPExchange, anAnswerOverTheLimitIsATransferError) {
    TemporaryFolder folder;
    ScriptedHTTPSServer server(folder.path());
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", server.authorityFile().string()}});
    server.setHandler([](const ScriptedHTTPSServer::Request&) {
        return ScriptedHTTPSServer::Answer{200, std::string(5000, 'x'), "text/plain"};
    });
    HTTPRequest request;
    request.url = server.baseURL() + "/big";
    EXPECT_THROW(performHTTP(request, 4096), HTTPTransferError);
    EXPECT_EQ(performHTTP(request, 8192).body.size(), 5000u);
}

} // namespace
} // namespace tovrin
