#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/MCPStdioTransport.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "OrvelCore/Tasks/MCPTaskCreation.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/PeakMemory.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/ScriptedHTTPSServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(MCPHTTPTransport, eventStreamsYieldTheirJSONObjects) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<Json> objects;
    };
    const Case cases[] = {
        {"event name then data", "event: message\ndata: {\"id\":1}\n\n", {Json{{"id", 1}}}},
        {"data over two lines", "data: {\"id\":\ndata: 2}\n\n", {Json{{"id", 2}}}},
        {"no space after the colon", "data:{\"a\":1}\n", {Json{{"a", 1}}}},
        {"CRLF line ends", "data: {\"a\":1}\r\n\r\ndata: {\"b\":2}\r\n", {Json{{"a", 1}}, Json{{"b", 2}}}},
        {"an event that is not JSON is dropped", "data: nope\n\ndata: {\"c\":3}\n\n", {Json{{"c", 3}}}},
        {"ids and comments ignored", ": ping\nid: 7\nretry: 10\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MCPHTTPTransport::parseEventStream(c.body), c.objects);
    }
}

class MCPHTTPTransportTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    ScriptedHTTPSServer server{folder.path()};
    ScopedEnvironment environment{{{"TOVRIN_TEST_CA", server.authorityFile().string()}}};
};

TEST_F(MCPHTTPTransportTest, keepsTheSessionAndSendsTheNegotiatedVersionAfterInitialising) {
    server.setHandler([](const ScriptedHTTPSServer::Request& request) {
        const Json message = json::parse(request.body);
        if (!message.contains("id")) {
            if (request.header("Mcp-Session-Id") != "S1") return ScriptedHTTPSServer::Answer{400, "{}"};
            return ScriptedHTTPSServer::Answer{202, ""};
        }
        ScriptedHTTPSServer::Answer answer;
        answer.headers["Mcp-Session-Id"] = "S1";
        answer.contentType = "text/event-stream; charset=utf-8";
        const Json reply = {{"jsonrpc", "2.0"}, {"id", message["id"]},
                            {"result", {{"protocolVersion", "2025-03-26"}, {"serverInfo", {{"name", "doubled"}}}}}};
        answer.body = "event: message\ndata: " + reply.dump() + "\n\n";
        return answer;
    });
    auto transport = std::make_unique<MCPHTTPTransport>(server.baseURL() + "/mcp",
                                                        std::map<std::string, std::string>{{"Authorization", "Bearer k"}, {"X-Empty", ""}});
    MCPHTTPTransport* http = transport.get();
    MCPClient client(std::move(transport));
    client.initialize();
    EXPECT_EQ(client.serverName(), "doubled");
    EXPECT_EQ(http->protocolVersion, "2025-03-26");
    client.request("tools/list", Json::object());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].header("MCP-Protocol-Version"), "");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer k");
    EXPECT_EQ(seen[0].headers.count("x-empty"), 0u);
    EXPECT_EQ(seen[0].header("Accept"), "application/json, text/event-stream");
    EXPECT_EQ(seen[1].header("Mcp-Session-Id"), "S1");
    EXPECT_EQ(seen[2].header("MCP-Protocol-Version"), "2025-03-26");
}

TEST_F(MCPHTTPTransportTest, statusesBecomeTheirErrors) {
    struct Case {
        int status;
        MCPError expected;
    };
    const Case cases[] = {{401, MCPError::unauthorized()}, {403, MCPError::unauthorized()}, {400, MCPError::transport("HTTP 400")},
                          {500, MCPError::transport("HTTP 500")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.setHandler([&](const ScriptedHTTPSServer::Request&) {
            ScriptedHTTPSServer::Answer answer{c.status, "{}"};
            answer.headers["Mcp-Session-Id"] = "after-" + std::to_string(c.status);
            return answer;
        });
        MCPHTTPTransport transport(server.baseURL() + "/mcp", {});
        try {
            transport.send(R"({"id":1,"method":"x"})", true);
            ADD_FAILURE() << "no error";
        } catch (const MCPError& error) {
            EXPECT_EQ(error, c.expected);
        }
        EXPECT_EQ(transport.session, "after-" + std::to_string(c.status));
    }
}

std::string failureOf(MCPTransport& transport) {
    try {
        transport.send(R"({"id":1,"method":"x"})", true);
    } catch (const MCPError& error) {
        return error.userMessage();
    }
    return "no error";
}

TEST_F(MCPHTTPTransportTest, aDeeplyNestedReplyIsNoReply) {
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    for (const char* contentType : {"application/json", "text/event-stream"}) {
        SCOPED_TRACE(contentType);
        server.setHandler([&](const ScriptedHTTPSServer::Request&) {
            const std::string reply = R"({"jsonrpc":"2.0","id":1,"result":)" + nested + "}";
            const bool stream = std::string_view(contentType) == "text/event-stream";
            return ScriptedHTTPSServer::Answer{200, stream ? "data: " + reply + "\n\n" : reply, contentType, {}};
        });
        MCPHTTPTransport transport(server.baseURL() + "/mcp", {});
        EXPECT_TRUE(transport.send(R"({"id":1,"method":"x"})", true).empty());
    }
}

// 60 MB of "{}," are within the byte limit and would be gigabytes parsed: one reply, or as many
// events of one stream, is taken only up to what one message may hold.
TEST_F(MCPHTTPTransportTest, aReplyOfMillionsOfValuesIsNoReply) {
    std::string wide = "[{}";
    for (int index = 1; index < 20'000'000; ++index) wide += ",{}";
    wide += "]";
    std::string events;
    std::string smaller = "[{}";
    for (int index = 1; index < 400'000; ++index) smaller += ",{}";
    smaller += "]";
    for (int event = 0; event < 40; ++event)
        events += R"(data: {"jsonrpc":"2.0","method":"notifications/n","params":{"pad":)" + smaller + "}}\n\n";
    events += "data: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n\n";
    struct Case {
        const char* name;
        const char* contentType;
        std::string body;
    };
    const Case cases[] = {
        {"one JSON reply", "application/json", R"({"jsonrpc":"2.0","id":1,"result":{"a":)" + wide + "}}"},
        {"one event", "text/event-stream", R"(data: {"jsonrpc":"2.0","id":1,"result":{"a":)" + wide + "}}\n\n"},
        {"forty events", "text/event-stream", events},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const ScriptedHTTPSServer::Request&) {
            return ScriptedHTTPSServer::Answer{200, c.body, c.contentType, {}};
        });
        const std::size_t before = peakResidentMiB();
        MCPHTTPTransport transport(server.baseURL() + "/mcp", {});
        const auto received = transport.send(R"({"id":1,"method":"x"})", true);
        EXPECT_LE(received.size(), 2u);
        EXPECT_LT(peakResidentMiB(), before + 700) << "parsed into memory";
    }
}

// A list of tools of `bytes` bytes or a little more, in 25 KB descriptions.
Json toolList(std::size_t bytes) {
    Json tools = Json::array();
    for (std::size_t held = 0; held < bytes; held += 25'000)
        tools.push_back({{"name", "tool_" + std::to_string(tools.size())}, {"description", std::string(25'000, 'd')}});
    return {{"tools", std::move(tools)}};
}

std::string listingFailure(MCPClient& client) {
    try {
        return std::to_string(client.listTools().tools.size()) + " tools";
    } catch (const MCPError& error) {
        return error.userMessage();
    }
}

TEST_F(MCPHTTPTransportTest, aListOfToolsOverItsOwnLimitIsRefused) {
    struct Case {
        const char* contentType;
        std::size_t bytes;
        std::string expected;
    };
    const std::string refused = "The server\u2019s list of tools is larger than 4 MiB";
    const Case cases[] = {
        {"application/json", 3'000'000, "120 tools"},
        {"application/json", 5'000'000, refused},
        {"text/event-stream", 3'000'000, "120 tools"},
        {"text/event-stream", 5'000'000, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contentType) + " " + std::to_string(c.bytes));
        server.setHandler([&](const ScriptedHTTPSServer::Request& request) {
            const Json message = json::parse(request.body);
            const std::string reply = Json{{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", toolList(c.bytes)}}.dump();
            const bool stream = std::string_view(c.contentType) == "text/event-stream";
            return ScriptedHTTPSServer::Answer{200, stream ? "data: " + reply + "\n\n" : reply, c.contentType, {}};
        });
        LogCapture log;
        MCPClient client(std::make_unique<MCPHTTPTransport>(server.baseURL() + "/mcp", std::map<std::string, std::string>{}));
        EXPECT_EQ(listingFailure(client), c.expected);
        EXPECT_EQ(log.contains("mcp: the server's list of tools is larger than 4 MiB"), c.expected == refused);
    }
}

// What a test and the server's thread that it holds back share. The server's thread may still be
// waking on it when the test's body ends, so it is owned by both.
struct ServerGate {
    std::mutex lock;
    std::condition_variable changed;
    bool answering = false;
    bool released = false;
};

TEST_F(MCPHTTPTransportTest, aListingWhoseNextPageDoesNotComeInItsTimeKeepsTheFirst) {
    const auto gate = std::make_shared<ServerGate>();
    server.setHandler([gate](const ScriptedHTTPSServer::Request& request) {
        const Json message = json::parse(request.body);
        if (message["params"].contains("cursor")) {
            // The next page takes longer than the listing may.
            std::unique_lock held(gate->lock);
            gate->changed.wait(held, [&] { return gate->released; });
            return ScriptedHTTPSServer::Answer{503, "{}"};
        }
        const Json result = {{"tools", Json::array({{{"name", "create_task"}}})}, {"nextCursor", "more"}};
        return ScriptedHTTPSServer::Answer{200, Json{{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", result}}.dump()};
    });
    {
        MCPClient client(std::make_unique<MCPHTTPTransport>(server.baseURL() + "/mcp", std::map<std::string, std::string>{}),
                         nullptr, std::chrono::milliseconds(300));
        const MCPToolList list = client.listTools();
        ASSERT_EQ(list.tools.size(), 1u);
        EXPECT_TRUE(list.cutShort);
    }
    {
        std::lock_guard held(gate->lock);
        gate->released = true;
    }
    gate->changed.notify_all();
}

TEST_F(MCPHTTPTransportTest, refusesPlainHTTPElsewhereAndHeadersThatCannotBeSent) {
    server.setHandler([](const ScriptedHTTPSServer::Request&) { return ScriptedHTTPSServer::Answer{200, "{}"}; });
    MCPHTTPTransport remote("http://mcp.example.com/mcp", {{"Authorization", "Bearer k"}});
    EXPECT_EQ(failureOf(remote), "Couldn\u2019t reach the server: Use https for a server on another computer");
    MCPHTTPTransport injected(server.baseURL() + "/mcp", {{"X-Key", "a\r\nX-Other: b"}});
    EXPECT_NE(failureOf(injected).find("X-Key"), std::string::npos);
    MCPHTTPTransport badName(server.baseURL() + "/mcp", {{"Bad Name", "v"}});
    EXPECT_NE(failureOf(badName).find("Bad Name"), std::string::npos);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MCPHTTPTransportTest, theBearerComesFromTheNamedVariableOnlyWithoutAStoredAuthorization) {
    server.setHandler([](const ScriptedHTTPSServer::Request& request) {
        const Json message = json::parse(request.body);
        if (!message.contains("id")) return ScriptedHTTPSServer::Answer{202, ""};
        return ScriptedHTTPSServer::Answer{200, Json{{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", Json::object()}}.dump()};
    });
    ManualMainQueue queue;
    MemoryKeychain keychain;
    MCPServerConfig config = MCPServerConfig::make("Doubled");
    config.url = server.baseURL() + "/mcp";
    config.headerNames = {"Authorization"};
    config.environment = {{"bearer_token_env_var", "MY_TOKEN"}};
    const auto environmentWith = [](std::optional<std::string> token) {
        return [token](std::string_view name) -> std::optional<std::string> {
            return name == "MY_TOKEN" ? token : std::nullopt;
        };
    };
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> variable;
        std::string expected;
    };
    const Case cases[] = {
        {"variable set", std::nullopt, "t0ken", "Bearer t0ken"},
        {"variable empty", std::nullopt, "", ""},
        {"variable unset", std::nullopt, std::nullopt, ""},
        {"stored value wins", "Bearer stored", "t0ken", "Bearer stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPSecrets::save(keychain, c.stored.value_or(""), config.id, "Authorization");
        const std::size_t before = server.requests().size();
        MCPTaskCreation::connect(queue, keychain, config, std::nullopt, std::nullopt, environmentWith(c.variable));
        EXPECT_EQ(server.requests().at(before).header("Authorization"), c.expected);
    }
}

class MCPStdioTransportTest : public ::testing::Test {
protected:
    std::unique_ptr<MCPStdioTransport> start(const std::string& mode, std::chrono::milliseconds deadline = 5s) {
        return std::make_unique<MCPStdioTransport>(queue, "/usr/bin/python3",
                                                   std::vector<std::string>{TOVRIN_SOURCE_DIR "/Tests/Tasks/Fixtures/mcp_stdio_fake.py", mode},
                                                   std::map<std::string, std::string>{}, deadline);
    }
    ManualMainQueue queue;
};

TEST_F(MCPStdioTransportTest, findsTheReplyPastNoiseNotificationsAndSplitChunks) {
    for (const char* mode : {"normal", "noise", "split"}) {
        SCOPED_TRACE(mode);
        MCPClient client(start(mode));
        client.initialize();
        EXPECT_EQ(client.serverName(), std::string("fake-") + mode);
        const auto tools = client.listTools().tools;
        ASSERT_EQ(tools.size(), 1u);
        const auto answer = client.callTool("create_task", {{"title", "Ship it"}});
        EXPECT_EQ(answer.text, "made Ship it");
        EXPECT_EQ(answer.structured, Json({{"id", "T-1"}}));
    }
}

TEST_F(MCPStdioTransportTest, aTextIdADeeplyNestedReplyOrADeafChildEndsAtTheDeadline) {
    for (const char* mode : {"textid", "deep", "deaf"}) {
        SCOPED_TRACE(mode);
        auto transport = start(mode, 300ms);
        EXPECT_EQ(failureOf(*transport), "The server didn\u2019t answer");
    }
}

// 5 MB of tools, under the limit of a line: left unparsed, and the server still answers after.
TEST_F(MCPStdioTransportTest, aListOfToolsOverItsOwnLimitIsRefusedAndTheConnectionLives) {
    LogCapture log;
    MCPClient client(start("biglist", 30s));
    client.initialize();
    EXPECT_EQ(listingFailure(client), "The server\u2019s list of tools is larger than 4 MiB");
    EXPECT_TRUE(log.contains("mcp: the server's list of tools is larger than 4 MiB"));
    EXPECT_EQ(client.callTool("create_task", {{"title", "Next"}}).text, "made Next");
}

// A page of tools that does not come within the listing's time leaves the pages before it.
TEST_F(MCPStdioTransportTest, aListingWhoseNextPageNeverComesKeepsTheFirstAndTheConnectionLives) {
    MCPClient client(start("stalledlist", 30s), nullptr, 300ms);
    client.initialize();
    const MCPToolList list = client.listTools();
    ASSERT_EQ(list.tools.size(), 1u);
    EXPECT_EQ(list.tools.front().name, "create_task");
    EXPECT_TRUE(list.cutShort);
    EXPECT_EQ(client.callTool("create_task", {{"title", "Next"}}).text, "made Next");
}

TEST_F(MCPStdioTransportTest, aMessageOfMillionsOfValuesIsLeftOutUnparsed) {
    const std::size_t before = peakResidentMiB();
    MCPClient client(start("wide", 30s));
    client.initialize();
    EXPECT_EQ(client.serverName(), "fake-wide") << "the reply after it is still read";
    EXPECT_LT(peakResidentMiB(), before + 600) << "the 60 MB line was parsed into memory";
}

TEST(MCPStdioInbox, notificationsOfManySmallValuesCountWhatTheyHoldParsed) {
    // 1 MiB of "{}," is a few megabytes of text held, and about forty parsed.
    std::string pad = "[{}";
    while (pad.size() < (1u << 20)) pad += ",{}";
    pad += "]";
    MCPStdioTransport::Inbox inbox;
    const std::size_t before = peakResidentMiB();
    for (int n = 0; n < 16; ++n)
        inbox.receive(R"({"jsonrpc":"2.0","method":"notifications/n","params":{"pad":)" + pad + "}}\n");
    EXPECT_LE(inbox.heldMessages(), 1u) << "each outweighs the held limit alone; only the newest stays";
    if (peakMemoryIsOurs()) EXPECT_LT(peakResidentMiB(), before + 200);
    else RecordProperty("peakMemory", "not bounded under AddressSanitizer, whose quarantine keeps what was freed");
    EXPECT_EQ(inbox.receive(R"({"jsonrpc":"2.0","id":7,"result":{}})" "\n"), 1u);
    EXPECT_TRUE(inbox.claim(7));
}

TEST(MCPStdioInbox, anAwaitedReplyOverItsLimitIsLeftOutAndOtherLinesAreNot) {
    const std::string pad(2000, 'x');
    struct Case {
        const char* name;
        std::string line;
        bool oversized;
        std::size_t held;
    };
    const Case cases[] = {
        {"the reply, its id last", R"({"jsonrpc":"2.0","result":{"pad":")" + pad + R"("},"id":3})", true, 0},
        {"the reply, its id first", R"({"id":3.0,"jsonrpc":"2.0","result":{"pad":")" + pad + R"("}})", true, 0},
        {"an id inside the result", R"({"result":{"id":3,"pad":")" + pad + R"("},"id":4})", false, 1},
        {"a reply to another id", R"({"jsonrpc":"2.0","id":4,"result":{"pad":")" + pad + R"("}})", false, 1},
        {"a notification", R"({"jsonrpc":"2.0","method":"n","params":{"pad":")" + pad + R"("}})", false, 1},
        {"the reply within the limit", R"({"jsonrpc":"2.0","id":3,"result":{}})", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPStdioTransport::Inbox inbox;
        inbox.await(3, 1000);
        inbox.receive(c.line + "\n");
        EXPECT_EQ(inbox.takeOversized(), c.oversized);
        EXPECT_EQ(inbox.heldMessages(), c.held);
    }
    // Read before the send began waiting: parsed then, and refused when claimed.
    MCPStdioTransport::Inbox early;
    early.receive(cases[0].line + "\n");
    early.await(3, 1000);
    EXPECT_FALSE(early.claim(3));
    EXPECT_TRUE(early.takeOversized());
    EXPECT_EQ(early.heldMessages(), 0u);
}

// The values this thread keeps under pthread keys: a library's own state for the thread,
// which glibc hands to the library's destructor when the thread ends. Keys never made read as
// empty on glibc.
std::size_t threadSpecificValues() {
    std::size_t values = 0;
    for (pthread_key_t key = 0; key < PTHREAD_KEYS_MAX; ++key) {
        if (pthread_getspecific(key) != nullptr) ++values;
    }
    return values;
}

// A server's output is read on its child's own thread, which nobody waits for: it may still be
// ending as the program exits. It must then hold nothing that a library's exit handler frees as
// well, as the TLS library's random generator did (its state was freed twice: "double free").
TEST(MCPStdioInbox, readingMessagesLeavesTheReaderThreadNothingOfItsOwn) {
    const std::string longText(100000, 'x'); // past the length decoded apart from the rest
    std::size_t completed = 0;
    std::size_t kept = 0;
    std::thread reader([&] {
        const std::size_t before = threadSpecificValues(); // a sanitizer's own, for one
        MCPStdioTransport::Inbox inbox;
        completed = inbox.receive(R"({"jsonrpc":"2.0","id":1,"result":{}})" "\n"
                                  R"({"jsonrpc":"2.0","id":2,"result":{"text":")" + longText + "\"}}\n");
        kept = threadSpecificValues() - before;
    });
    reader.join();
    EXPECT_EQ(completed, 2u);
    EXPECT_EQ(kept, 0u);
}

TEST_F(MCPStdioTransportTest, aLineOverTheLimitEndsTheSendInsteadOfFillingMemory) {
    auto transport = start("long", std::chrono::seconds(20));
    EXPECT_EQ(failureOf(*transport), "Couldn\u2019t reach the server: The server sent a line longer than 64 MiB");
}

TEST_F(MCPStdioTransportTest, unclaimedMessagesAreCappedInNumberAndBytesOldestDroppedFirst) {
    // Not waited for: the reply to 1 stays queued, then 1200 small notifications or 20 MiB of
    // them push it out, while the reply a send waits for stays.
    for (const char* mode : {"flood", "bigflood"}) {
        SCOPED_TRACE(mode);
        auto transport = start(mode, std::chrono::milliseconds(1000));
        transport->send(R"({"id":1,"jsonrpc":"2.0","method":"ping","params":{}})", false);
        EXPECT_EQ(transport->send(R"({"id":2,"jsonrpc":"2.0","method":"ping","params":{}})", true).size(), 1u);
        EXPECT_EQ(failureOf(*transport), "The server didn\u2019t answer");
    }
}

TEST_F(MCPStdioTransportTest, aCommandThatStopsIsReported) {
    auto transport = start("exit");
    EXPECT_EQ(failureOf(*transport), "Couldn\u2019t reach the server: The command stopped");
    EXPECT_EQ(failureOf(*transport), "Couldn\u2019t reach the server: The command stopped");
    EXPECT_THROW(MCPStdioTransport(queue, "/nonexistent/server", {}, {}), MCPError);
}

TEST(MCPStdioTransport, theChildGetsTheToolEnvironmentWithTheConfiguredValuesOver) {
    ScopedEnvironment environment({{"HTTPS_PROXY", "http://proxy.example:3128"}, {"LANG", "C.UTF-8"}});
    const auto child = MCPStdioTransport::childEnvironment("/opt/tool/bin/server", {{"PATH", "/only"}, {"API_KEY", "k"}});
    EXPECT_EQ(child.count("HTTPS_PROXY"), 0u);
    EXPECT_EQ(child.at("LANG"), "C.UTF-8");
    EXPECT_EQ(child.at("PATH"), "/only");
    EXPECT_EQ(child.at("API_KEY"), "k");
    EXPECT_EQ(MCPStdioTransport::childEnvironment("/opt/tool/bin/server", {}).at("PATH").rfind("/opt/tool/bin:", 0), 0u);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST(MCPTaskCreationFlow, createsOverAQueueOfItsOwnAndCompletesOnTheMainQueue) {
    ManualMainQueue queue;
    MemoryKeychain keychain;
    TemporaryFolder folder;
    EngineHost host{queue, {{"HOME", folder.path().string()}}, folder.path(), folder.path(), {}};
    MCPServerConfig config = MCPServerConfig::make("Fake");
    config.transport = MCPServerConfig::Transport::stdio;
    config.command = "/usr/bin/python3";
    config.arguments = {TOVRIN_SOURCE_DIR "/Tests/Tasks/Fixtures/mcp_stdio_fake.py", "normal"};
    config.createTool = "create_task";
    config.createFields = {{"title", {MCPField::Source::title, ""}}};
    std::vector<MCPTaskValues> values(2);
    values[0].title = "One";
    values[1].title = "Two";
    std::vector<std::size_t> reported;
    std::optional<Result<std::vector<CreatedTask>>> done;
    MCPTaskCreation::createTasks(host, keychain, config, values, [&](std::size_t index, CreatedTask) { reported.push_back(index); },
                                 [&](Result<std::vector<CreatedTask>> result) { done = std::move(result); });
    queue.runUntil([&] { return done.has_value(); });
    ASSERT_TRUE(done->ok()) << describeError(done->error());
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(done->value().at(0).title, "T-1"); // a short created id stands for the task

    std::optional<Result<std::pair<std::optional<std::string>, MCPToolList>>> listed;
    MCPTaskCreation::connectAndList(host, keychain, config, std::nullopt, [&](auto result) { listed = std::move(result); });
    queue.runUntil([&] { return listed.has_value(); });
    ASSERT_TRUE(listed->ok());
    EXPECT_EQ(listed->value().first, "fake-normal");
    EXPECT_EQ(listed->value().second.tools.size(), 1u);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST(MCPStdioTransportStop, aStopEndsAWaitingSendAtOnce) {
    ManualMainQueue queue;
    std::stop_source stop;
    MCPStdioTransport transport(queue, "/usr/bin/python3",
                                {TOVRIN_SOURCE_DIR "/Tests/Tasks/Fixtures/mcp_stdio_fake.py", "deaf"}, {}, std::chrono::seconds(30),
                                stop.get_token());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(transport.send(R"({"id":1,"method":"x"})", true), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    stopper.join();
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(MCPHTTPTransportTest, aStopEndsARequestTheServerIsStillWorkingOn) {
    const auto gate = std::make_shared<ServerGate>();
    server.setHandler([gate](const ScriptedHTTPSServer::Request&) {
        std::unique_lock held(gate->lock);
        gate->answering = true;
        gate->changed.notify_all();
        gate->changed.wait(held, [&] { return gate->released; });
        return ScriptedHTTPSServer::Answer{200, "{}"};
    });
    std::stop_source stop;
    MCPHTTPTransport transport(server.baseURL() + "/mcp", {}, stop.get_token());
    std::thread stopper([&] {
        std::unique_lock held(gate->lock);
        gate->changed.wait(held, [&] { return gate->answering; });
        stop.request_stop();
    });
    EXPECT_THROW(transport.send(R"({"id":1,"method":"x"})", true), CancellationError);
    stopper.join();
    {
        std::lock_guard held(gate->lock);
        gate->released = true;
    }
    gate->changed.notify_all();
    EXPECT_THROW(transport.send(R"({"id":2,"method":"x"})", true), CancellationError);
}

} // namespace
} // namespace tovrin
