#include "OrvelCore/Tasks/MCPClient.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

// Answers each request with what the test's function makes of it, and keeps what was sent.
class ScriptedTransport final : public MCPTransport {
public:
    using Answer = std::function<std::vector<Json>(const Json& message)>;
    explicit ScriptedTransport(Answer answer) : m_answer(std::move(answer)) {}
    std::vector<Json> send(const std::string& message, bool expectsReply, std::size_t = messageByteLimit,
                           std::optional<std::chrono::milliseconds> waitLimit = std::nullopt) override {
        waitLimits->push_back(waitLimit);
        sent->push_back(message);
        const Json parsed = json::parse(message);
        if (!expectsReply) return {};
        return m_answer(parsed);
    }
    void close() override { *closed = true; }

    std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::optional<std::chrono::milliseconds>>> waitLimits =
        std::make_shared<std::vector<std::optional<std::chrono::milliseconds>>>();
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);

private:
    Answer m_answer;
};

Json reply(const Json& request, Json result) {
    return {{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", std::move(result)}};
}

TEST(MCPClient, initializeSendsTheHandshakeOnOneSortedLineAndKeepsTheServerName) {
    auto transport = std::make_unique<ScriptedTransport>([](const Json& request) {
        Json notification = {{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}};
        return std::vector<Json>{notification, reply(request, {{"serverInfo", {{"name", "everything"}}}})};
    });
    auto sent = transport->sent;
    auto closed = transport->closed;
    {
        MCPClient client(std::move(transport));
        client.initialize();
        EXPECT_EQ(client.serverName(), "everything");
        ASSERT_EQ(sent->size(), 2u);
        EXPECT_EQ((*sent)[0].rfind(R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},)"
                                   R"("clientInfo":{"name":"Tovrin","version":)",
                                   0),
                  0u);
        EXPECT_NE((*sent)[0].find(R"("protocolVersion":"2025-06-18"}})"), std::string::npos);
        EXPECT_EQ((*sent)[1], R"({"jsonrpc":"2.0","method":"notifications\/initialized","params":{}})");
        EXPECT_FALSE(*closed);
    }
    EXPECT_TRUE(*closed);
}

TEST(MCPClient, repliesAreMatchedByAWholeNumberIdAndErrorsCarryTheServersText) {
    struct Case {
        const char* name;
        std::function<Json(const Json& request)> answer;
        std::optional<MCPError> error;
    };
    const Case cases[] = {
        {"text id never matches", [](const Json&) { return Json{{"id", "1"}, {"result", Json::object()}}; },
         MCPError::noResponse()},
        {"error without message", [](const Json& r) { return Json{{"id", r["id"]}, {"error", {{"code", -1}}}}; },
         MCPError::server("The server returned an error")},
        {"error with an empty message", [](const Json& r) { return Json{{"id", r["id"]}, {"error", {{"message", ""}}}}; },
         MCPError::server("")},
        {"result not an object", [](const Json& r) { return Json{{"id", r["id"]}, {"result", 3}}; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPClient client(std::make_unique<ScriptedTransport>(
            [&](const Json& request) { return std::vector<Json>{c.answer(request)}; }));
        try {
            EXPECT_EQ(client.request("ping", Json::object()), Json::object());
            EXPECT_FALSE(c.error);
        } catch (const MCPError& error) {
            ASSERT_TRUE(c.error);
            EXPECT_EQ(error, *c.error);
        }
    }
}

TEST(MCPClient, listingFollowsCursorsAndStopsAtTheToolLimitOrAnEmptyPage) {
    int pages = 0;
    std::vector<Json> cursors;
    MCPClient client(std::make_unique<ScriptedTransport>([&](const Json& request) {
        ++pages;
        cursors.push_back(request["params"]);
        Json tools = Json::array();
        for (int index = 0; index < 300; ++index) tools.push_back({{"name", "t" + std::to_string(pages) + "-" + std::to_string(index)}});
        return std::vector<Json>{reply(request, {{"tools", tools}, {"nextCursor", pages == 1 ? "" : "more"}})};
    }));
    EXPECT_EQ(client.listTools().tools.size(), 600u);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(cursors[1], json::parse(R"({"cursor": ""})"));

    int emptyPages = 0;
    MCPClient endless(std::make_unique<ScriptedTransport>([&](const Json& request) {
        ++emptyPages;
        return std::vector<Json>{reply(request, {{"tools", Json::array()}, {"nextCursor", "again"}})};
    }));
    EXPECT_TRUE(endless.listTools().tools.empty());
    EXPECT_EQ(emptyPages, 1);
}

// A server may send each page just before a request's own deadline, or list the same tool on
// every page: the listing as a whole has one deadline, keeps what came by then and says it
// was cut short, and keeps each name once.
TEST(MCPClient, aListingHasOneDeadlineForAllItsPagesAndKeepsEachNameOnce) {
    using namespace std::chrono_literals;
    struct Page {
        std::chrono::milliseconds takes = 0ms; // virtual time before the answer
        bool answered = true;                  // false: no answer within the wait allowed
    };
    struct Case {
        const char* name;
        std::function<Page(int page)> page;
        bool endless; // every page has a cursor
        std::size_t tools;
        bool cutShort;
        int pages;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"a new tool every 2.5 s ends at the listing's deadline", [](int) { return Page{2500ms}; }, true, 25, true, 24,
         std::nullopt},
        {"a page that does not come keeps the ones before", [](int page) { return Page{1s, page < 2}; }, true, 3, true, 3,
         std::nullopt},
        {"a first page that does not come is an error", [](int) { return Page{0ms, false}; }, true, 0, false, 1,
         "The server didn\u2019t answer"},
        {"a finite listing repeating one tool", [](int) { return Page{10ms}; }, false, 4, false, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue clock;
        int pages = 0;
        auto waits = std::make_shared<std::vector<std::optional<std::chrono::milliseconds>>>();
        auto transport = std::make_unique<ScriptedTransport>([&](const Json& request) {
            const Page page = c.page(pages++);
            if (!page.answered) {
                // The whole wait passes, as with a transport's own deadline.
                clock.advanceBy(waits->back().value_or(MCPClient::listingTimeLimit));
                throw MCPError::noResponse();
            }
            clock.advanceBy(page.takes);
            // Each page lists "search" again beside a tool of its own.
            const Json tools = Json::array({{{"name", "search"}}, {{"name", "tool-" + std::to_string(pages)}}});
            Json result = {{"tools", tools}};
            if (c.endless || pages < 3) result["nextCursor"] = "page-" + std::to_string(pages);
            return std::vector<Json>{reply(request, result)};
        });
        transport->waitLimits = waits;
        MCPClient client(std::move(transport), &clock);
        try {
            const MCPToolList list = client.listTools();
            EXPECT_FALSE(c.error);
            EXPECT_EQ(list.tools.size(), c.tools);
            EXPECT_EQ(list.cutShort, c.cutShort);
            std::set<std::string> names;
            for (const MCPTool& tool : list.tools) EXPECT_TRUE(names.insert(tool.name).second) << tool.name << " twice";
        } catch (const MCPError& error) {
            ASSERT_TRUE(c.error) << error.userMessage();
            EXPECT_EQ(error.userMessage(), *c.error);
        }
        EXPECT_EQ(pages, c.pages);
        // Each page waits at most for what is left of the listing's time.
        ASSERT_FALSE(waits->empty());
        EXPECT_EQ(waits->front(), std::chrono::milliseconds(MCPClient::listingTimeLimit));
        for (std::size_t index = 1; index < waits->size(); ++index) EXPECT_LT(waits->at(index), waits->at(index - 1));
    }
}

// Each page is within the byte limit of one reply, but the tools the pages hold together are
// not: a list of tools is small by nature, so the listing is refused rather than kept.
TEST(MCPClient, aListingWhosePagesTogetherHoldMoreThanTheLimitIsRefused) {
    int pages = 0;
    MCPClient client(std::make_unique<ScriptedTransport>([&](const Json& request) {
        ++pages;
        Json tools = Json::array();
        for (int index = 0; index < 4; ++index)
            tools.push_back({{"name", "t" + std::to_string(pages) + "-" + std::to_string(index)},
                             {"description", std::string(256 * 1024, 'd')}});
        return std::vector<Json>{reply(request, {{"tools", tools}, {"nextCursor", "more"}})};
    }));
    LogCapture log;
    try {
        client.listTools();
        ADD_FAILURE() << "the listing was kept";
    } catch (const MCPError& error) {
        EXPECT_EQ(error.userMessage(), "The server\u2019s list of tools is larger than 4 MiB");
    }
    EXPECT_EQ(pages, 4) << "the fourth page of 1 MiB goes past 4 MiB";
    EXPECT_TRUE(log.contains("mcp: the server's list of tools is larger than 4 MiB"));
}

TEST(MCPClient, toolsAreReadFromTheirSchemas) {
    const Json page = json::parse(R"({"tools": [
        {"description": "no name"},
        {"name": "create_task", "description": "Makes one", "inputSchema": {
            "required": ["title", "Body"],
            "properties": {
                "title": {"type": "string"},
                "Body": {"anyOf": [{"type": "null"}, {"type": "integer"}]},
                "tags": {"type": ["string", "null"], "enum": ["a", 1]},
                "Due": {"anyOf": [{"type": "null"}], "description": "when", "enum": ["x", "y"]}}}},
        {"name": "bad_required", "inputSchema": {"required": ["a", 1], "properties": {"a": {"type": "number"}}}}
    ]})");
    const auto tools = MCPTool::parseList(page);
    ASSERT_EQ(tools.size(), 2u);
    const auto& inputs = tools[0].inputs;
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].name, "Body");
    EXPECT_EQ(inputs[0].type, "integer");
    EXPECT_TRUE(inputs[0].required);
    EXPECT_EQ(inputs[1].name, "title");
    EXPECT_EQ(inputs[2].name, "Due");
    EXPECT_EQ(inputs[2].type, "string");
    EXPECT_EQ(inputs[2].options, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(inputs[3].name, "tags");
    EXPECT_EQ(inputs[3].type, "string");
    EXPECT_TRUE(inputs[3].options.empty());
    EXPECT_FALSE(tools[1].inputs[0].required);
}

// What a server says of itself and its tools is shown in the settings window and the sheet:
// no direction control of its own acts there.
TEST(MCPClient, theServersNameAndToolTextsLoseTheirDirectionControls) {
    auto transport = std::make_unique<ScriptedTransport>([](const Json& request) {
        if (request["method"] == "initialize")
            return std::vector<Json>{reply(request, {{"serverInfo", {{"name", "Big \u202Eevil\u202C Tracker"}}}})};
        return std::vector<Json>{reply(request, json::parse(R"({"tools": [
            {"name": "create\u202E_issue", "description": "Attaches gnp\u202E.exe", "inputSchema": {
                "required": ["ti\u2067tle"],
                "properties": {"ti\u2067tle": {"type": "string", "description": "\u202Bthe title", "enum": ["\u202Ea", "b"]}}}}
        ]})"))};
    });
    MCPClient client(std::move(transport));
    client.initialize();
    EXPECT_EQ(client.serverName(), "Big evil Tracker");
    const auto tools = client.listTools().tools;
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].name, "create_issue");
    EXPECT_EQ(tools[0].description, "Attaches gnp.exe");
    ASSERT_EQ(tools[0].inputs.size(), 1u);
    EXPECT_EQ(tools[0].inputs[0].name, "title");
    EXPECT_TRUE(tools[0].inputs[0].required) << "the required list names it as its own key does";
    EXPECT_EQ(tools[0].inputs[0].description, "the title");
    EXPECT_EQ(tools[0].inputs[0].options, (std::vector<std::string>{"a", "b"}));
}

// Tools whose names differ only by characters that show nothing would stand in the sheet as
// several tools of one name, one of them the server's choice: once cleaned they are one tool,
// kept as a repeated name is. A line separator shows as a space, so that name stays apart.
TEST(MCPClient, toolsWhoseNamesReadTheSameOnceCleanedAreKeptOnce) {
    auto transport = std::make_unique<ScriptedTransport>([](const Json& request) {
        if (request["method"] == "initialize") return std::vector<Json>{reply(request, Json::object())};
        return std::vector<Json>{reply(request, json::parse(R"({"tools": [
            {"name": "create_issue", "description": "first"},
            {"name": "create\u200b_issue", "description": "zero-width space"},
            {"name": "cre\u00adate_issue", "description": "soft hyphen"},
            {"name": "\ufeffcreate_issue", "description": "byte-order mark"},
            {"name": "create_issue\udb40\udc01", "description": "tag"},
            {"name": "create\u200d_issue\u2060", "description": "joiners"},
            {"name": "create\u2028issue", "description": "line separator"}
        ]})"))};
    });
    MCPClient client(std::move(transport));
    client.initialize();
    const auto tools = client.listTools().tools;
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].name, "create_issue");
    EXPECT_EQ(tools[0].description, "first");
    EXPECT_EQ(tools[1].name, "create issue");
}

TEST(MCPClient, aToolAnswerJoinsItsTextsAndAnErrorFlagFailsTheCall) {
    Json result = json::parse(R"({"content": [{"type": "image", "data": "x"}, {"type": "text", "text": "one"},
                                              {"type": "text", "text": "two"}], "structuredContent": {"id": 4}})");
    MCPClient client(std::make_unique<ScriptedTransport>([&](const Json& request) { return std::vector<Json>{reply(request, result)}; }));
    const auto answer = client.callTool("echo", Json::object());
    EXPECT_EQ(answer.text, "one\ntwo");
    EXPECT_EQ(answer.structured, json::parse(R"({"id": 4})"));
    result = json::parse(R"({"isError": true, "content": []})");
    try {
        client.callTool("echo", Json::object());
        ADD_FAILURE() << "no error";
    } catch (const MCPError& error) {
        EXPECT_EQ(error.userMessage(), "The tool returned an error");
    }
}

TEST(MCPAnswers, valuesAreFoundTwoObjectsDownAndLinksFallBackToTheText) {
    const Json answer = json::parse(R"({"data": {"task": {"id": 42}}, "deeper": {"a": {"b": {"key": "K"}}}, "empty": {"id": ""}})");
    EXPECT_EQ(mcpAnswerValue({"id"}, answer, 2), "42");
    EXPECT_EQ(mcpAnswerValue({"key"}, answer, 2), std::nullopt);
    EXPECT_EQ(mcpAnswerValue({"id"}, json::parse(R"({"id": ""})"), 2), std::nullopt);
    EXPECT_EQ(mcpAnswerLink("Made it: https://tracker.example/t/7.", json::parse(R"({"url": "not a url"})")),
              "https://tracker.example/t/7");
    EXPECT_EQ(mcpAnswerLink(R"({"task": {"web_url": "https://t.example/9"}})", std::nullopt), "https://t.example/9");
    EXPECT_EQ(mcpAnswerObject("[1]", std::nullopt), std::nullopt);
}

TEST(MCPTool, createToolGuess) {
    EXPECT_TRUE(MCPTool::looksLikeCreateTool("add_new_item"));
    EXPECT_TRUE(MCPTool::looksLikeCreateTool("Create_Issue"));
    EXPECT_FALSE(MCPTool::looksLikeCreateTool("create_comment"));
    EXPECT_FALSE(MCPTool::looksLikeCreateTool("list_tasks"));
}

TEST(MCPError, sentences) {
    EXPECT_EQ(MCPError::transport("HTTP 400").userMessage(), "Couldn\u2019t reach the server: HTTP 400");
    EXPECT_EQ(MCPError::unauthorized().userMessage(), "The server wants a token, or a different one");
    EXPECT_EQ(MCPError::noResponse().userMessage(), "The server didn\u2019t answer");
    EXPECT_EQ(MCPError::server("raw").userMessage(), "raw");
    EXPECT_EQ(MCPError::tooLarge().userMessage(), "The server\u2019s reply is too large");
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// Long string values take their own road through the decoder; with a threshold of a few
// bytes every string does, and the result must be what the general reader gives.
TEST(MCPMessageDecoding, longStringsReadAsTheGeneralReaderReadsThem) {
    const std::string cases[] = {
        R"({"id":1,"result":{"content":[{"type":"text","text":"Echo: plain words"}]}})",
        R"({"text":"quote \" backslash \\ slash \/ controls \b\f\n\r\t end"})",
        R"({"text":"caf\u00e9 \ud83d\ude00 \u0000 nul", "n": [1, -2, 3.5, 1e400, 18446744073709551615]})",
        R"({"a long key that stays a key":"value", "nested": [["deep string"], {"k": "another string"}]})",
        R"(  {"spaced" : "value"  ,  "x" : "y" }  )",
        "{\"raw\":\"caf\xC3\xA9 is fine\"}",
        // What the general reader refuses, the decoder refuses too.
        "{\"bad\":\"invalid \xFF byte\"}",
        "{\"bad\":\"raw\ncontrol\"}",
        R"({"bad":"lone \ud83d surrogate"})",
        R"({"bad":"bad \x escape"})",
        R"({"bad":"unclosed)",
        R"({"bad":"value" trailing})",
        R"(["not", "an", "object"])",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text, nullptr, false);
        const Json decoded = MCPClient::decodeMessage(text, 4);
        EXPECT_EQ(decoded.is_discarded(), expected.is_discarded());
        if (!expected.is_discarded()) {
            EXPECT_EQ(decoded, expected);
        }
        EXPECT_EQ(MCPClient::decodeMessage(text).is_discarded(), expected.is_discarded());
    }
    // Long literals are read a word at a time: an escape, a quote or a byte JSON refuses is
    // found wherever it stands.
    for (const std::string piece : {"\"", "\\\"", "\\\\", "\\n", "\\u00e9", "\\ud83d\\ude00", "\xC3\xA9", "\n", "\xFF", "\\q"}) {
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string literal(length, 'q');
                literal.replace(at, 1, piece);
                const std::string text = "{\"k\":\"" + literal + "\",\"n\":1}";
                SCOPED_TRACE(text);
                const Json expected = Json::parse(text, nullptr, false);
                const Json decoded = MCPClient::decodeMessage(text, 4);
                ASSERT_EQ(decoded.is_discarded(), expected.is_discarded());
                if (!expected.is_discarded()) {
                    ASSERT_EQ(decoded, expected);
                }
            }
        }
    }
    // A server's text that happens to look like the decoder's own marker stays as it was sent.
    const std::string lookalike = R"({"a":"\u0001tovrin-long-x-0","b":"long enough string"})";
    EXPECT_EQ(MCPClient::decodeMessage(lookalike, 4), Json::parse(lookalike));
    const std::string big = "{\"id\":7,\"result\":{\"text\":\"" + std::string(3 * 1024 * 1024, 'x') + "\\n\"}}";
    EXPECT_EQ(MCPClient::decodeMessage(big), Json::parse(big));
}

} // namespace
} // namespace tovrin
