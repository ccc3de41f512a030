#include "OrvelCore/Engines/IncludedAIClient.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/RetiringQueue.hpp"
#include "Support/ScriptedAIService.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Reply = IncludedAIClient::Reply;
using Scripted = ScriptedAIService::Reply;

std::string errorCode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IncludedAIError& failure) {
        return failure.code();
    } catch (const CancellationError&) {
        return "<cancelled>";
    } catch (...) {
        return "<other>";
    }
}

IncludedAIError includedError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IncludedAIError& failure) {
        return failure;
    }
}

// Feeds a whole text to a reader and collects the events it completes; the error code when
// it fails.
struct Fed {
    std::vector<std::string> events;
    std::optional<std::string> failure;
};
Fed feedAll(IncludedAIClient::EventReader& reader, std::string_view text) {
    Fed fed;
    try {
        for (const char byte : text) {
            if (auto data = reader.feed(byte)) fed.events.push_back(*data);
        }
    } catch (const IncludedAIError& error) {
        fed.failure = error.code();
    }
    return fed;
}

TEST(IncludedAIEventReader, reads_events_as_the_stream_defines_them) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"no space after the colon", "data:a\n\n", {"a"}},
        {"one space is dropped", "data: a\n\n", {"a"}},
        {"a second space stays", "data:  a\n\n", {" a"}},
        {"data lines are joined with LF", "data: a\ndata: b\n\n", {"a\nb"}},
        {"CR LF line ends", "data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"}},
        {"one CR only is dropped", "data: a\r\r\n\n", {"a\r"}},
        {"a CR inside the line stays", "data: a\rb\n\n", {"a\rb"}},
        {"comments and other fields are ignored",
         ": keep-alive\nevent: delta\nid: 7\nretry: 100\ndata\ndata: x\n\n",
         {"x"}},
        {"an empty line with no data ends nothing", "\n\n: ping\n\ndata: y\n\n", {"y"}},
        {"a pending event without its empty line is not given", "data: z\n", {}},
        {"an empty data value is an event", "data:\n\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IncludedAIClient::EventReader reader;
        const Fed fed = feedAll(reader, c.stream);
        EXPECT_EQ(fed.failure, std::nullopt);
        EXPECT_EQ(fed.events, c.events);
    }
}

TEST(IncludedAIEventReader, holds_at_most_its_limit_of_line_and_data) {
    IncludedAIClient::EventReader reader;
    reader.limit = 16;
    EXPECT_EQ(feedAll(reader, std::string(16, 'x')).failure, std::nullopt); // a line may hold the limit
    EXPECT_EQ(feedAll(reader, "\n").failure, std::nullopt);
    EXPECT_EQ(feedAll(reader, std::string(17, 'x')).failure, "unavailable");

    IncludedAIClient::EventReader pending;
    pending.limit = 16;
    EXPECT_EQ(feedAll(pending, "data: 0123456789\n").failure, std::nullopt); // 10 bytes of data wait
    EXPECT_EQ(feedAll(pending, "abcdef").failure, std::nullopt);
    EXPECT_EQ(feedAll(pending, "g").failure, "unavailable");

    IncludedAIClient::EventReader full;
    full.limit = 16;
    EXPECT_EQ(feedAll(full, "data: 0123456789\ndata: 12345\n").failure, "unavailable"); // data reaches 16
}

TEST(IncludedAIEventReader, refuses_lines_that_are_not_utf8) {
    IncludedAIClient::EventReader reader;
    EXPECT_EQ(feedAll(reader, ": \xC3\x28\n").failure, "unavailable");
    IncludedAIClient::EventReader valid;
    EXPECT_EQ(feedAll(valid, "data: caf\xC3\xA9\n\n").events, std::vector<std::string>{"caf\xC3\xA9"});
}

TEST(IncludedAIRequest, the_body_is_compact_in_its_key_order) {
    const IncludedAIClient::Body body{"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B", "summary", "Write notes.",
                                      "A/B \"test\""};
    EXPECT_EQ(
        body.encoded(),
        R"({"requestId":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B","kind":"summary","prompt":"Write notes.","input":"A\/B \"test\""})");
    const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    const auto first = IncludedAIClient::makeRequestID();
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_NE(first, IncludedAIClient::makeRequestID());
}

TEST(IncludedAIRequest, events_decode_only_with_a_type) {
    const auto done = IncludedAIClient::Event::decode(R"({"type":"done","model":"m","extra":{"x":1},"text":null})");
    EXPECT_EQ(done.type, "done");
    EXPECT_EQ(done.model, "m");
    EXPECT_EQ(done.text, std::nullopt);
    for (const char* data : {R"({"text":"a"})", R"({"type":1})", R"({"type":"delta","text":5})", "[]", "not json",
                             R"({"type":"done","usage":{"available":true}})"}) {
        SCOPED_TRACE(data);
        EXPECT_THROW(IncludedAIClient::Event::decode(data), DecodingError);
    }
}

TEST(IncludedAIErrors, error_answers_by_status_and_envelope) {
    struct Case {
        long status;
        std::string body;
        std::string code;
        std::string message;
    };
    const Case cases[] = {
        {429, R"({"error":{"code":"x","message":"y"}})", "usage_limit",
         "Your included AI limit has been reached. Recording and transcription still work."},
        {401, "", "unauthorized", "Sign in again to use Tovrin AI."},
        {500, R"({"error":{"code":"model_down","message":"The model is resting."}})", "model_down",
         "The model is resting."},
        {404, "", "unavailable", "Tovrin AI is unavailable. Try again later."},
        {502, "<html>Bad gateway</html>", "unavailable", "Tovrin AI is unavailable. Try again later."},
        {400, R"({"error":{"code":"x"}})", "unavailable", "Tovrin AI is unavailable. Try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto error = IncludedAIError::fromResponse(c.status, c.body);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.userMessage(), c.message);
        EXPECT_FALSE(error.hasStreamedText());
    }
}

TEST(IncludedAISession, expiry_ends_only_the_session_that_was_refused) {
    AccountStore account({.preview = true, .serviceBase = ""});
    account.setSessionToken("new-token");
    IncludedAIClient::expireSession(account, "old-token");
    EXPECT_EQ(account.sessionToken(), "new-token");
    EXPECT_EQ(account.error(), std::nullopt);
    IncludedAIClient::expireSession(account, "new-token");
    EXPECT_EQ(account.sessionToken(), std::nullopt);
    EXPECT_EQ(account.error(), "Sign in again to use Tovrin.");
}

const std::string usageJSON =
    R"({"available":true,"reason":null,"daily":{"used":4,"limit":50,"resetAt":"2026-03-15T00:00:00Z"},)"
    R"("monthly":{"usedNanoUSD":120000,"limitNanoUSD":5000000000,"resetAt":"2026-04-01T00:00:00Z"}})";

class IncludedAIClientTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    ScriptedAIService service{folder.path()};
    ManualMainQueue queue;
    std::string token = "tovrin_session_test_token";
    AccountStore account{{.preview = true, .serviceBase = service.baseURL()}};
    std::map<std::string, std::string> environment{{"TOVRIN_TEST_CA", service.authorityFile().string()}};
    IncludedAIClient::Services services{queue, account, queue,
                                        [this](std::string_view name) -> std::optional<std::string> {
                                            const auto it = environment.find(std::string(name));
                                            if (it == environment.end()) return std::nullopt;
                                            return it->second;
                                        }};
    std::mutex textsLock;
    std::vector<std::string> texts;
    std::optional<Result<Reply>> result;

    void SetUp() override {
        account.setSessionToken(token);
        service.acceptToken(token);
    }

    void startStream(const std::string& kind = "summary", std::stop_token stop = {}) {
        IncludedAIClient::stream(
            services, "Write notes/summary.", "Ana: hi", kind,
            [this](const std::string& text) {
                {
                    std::lock_guard lock(textsLock);
                    texts.push_back(text);
                }
                queue.post([] {}); // wakes a test that waits for the text
            },
            stop, [this](Result<Reply> ended) { result = std::move(ended); });
    }
    Result<Reply> finish() {
        queue.runUntil([this] { return result.has_value(); });
        return *result;
    }
    Result<Reply> streamed(Scripted reply, const std::string& kind = "summary") {
        service.play(std::move(reply));
        startStream(kind);
        return finish();
    }
    static Scripted events(std::vector<std::string> jsons) {
        Scripted reply;
        for (const auto& json : jsons)
            reply.chunks.push_back(ScriptedAIService::event(json));
        return reply;
    }
};

TEST_F(IncludedAIClientTest, a_streamed_reply_grows_through_the_callback_and_updates_the_usage) {
    LogCapture log;
    const auto ended = streamed(events({R"({"type":"delta","text":"Hel"})", R"({"type":"delta","text":"lo"})",
                                        R"({"type":"done","model":"tovrin-notes-1","usage":)" + usageJSON + "}"}));
    ASSERT_TRUE(ended.ok()) << errorCode(ended.error());
    EXPECT_EQ(ended.value(), (Reply{"Hello", "tovrin-notes-1"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Hel", "Hello"}));
    ASSERT_TRUE(account.usage().has_value());
    EXPECT_EQ(account.usage()->daily.used, 4);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "included AI: tovrin-notes-1 \u00B7 first text 0.00 s \u00B7 request complete 0.00 s"});

    const auto requests = service.received();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/ai/summary");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + token);
    EXPECT_EQ(requests[0].headers.at("accept"), "text/event-stream");
    EXPECT_FALSE(requests[0].headers.contains("expect"));
    EXPECT_FALSE(requests[0].headers.contains("cookie"));
    const Json body = json::parse(requests[0].body);
    EXPECT_EQ(body["kind"], "summary");
    EXPECT_EQ(body["prompt"], "Write notes/summary.");
    EXPECT_EQ(body["input"], "Ana: hi");
}

TEST_F(IncludedAIClientTest, send_gives_the_same_reply_without_a_callback) {
    service.play(events({R"({"type":"delta","text":"Answer."})", R"({"type":"done","model":"m"})"}));
    IncludedAIClient::send(services, "Answer.", "Q?", "ask", {}, [this](Result<Reply> ended) { result = ended; });
    const auto ended = finish();
    ASSERT_TRUE(ended.ok());
    EXPECT_EQ(ended.value(), (Reply{"Answer.", "m"}));
}

TEST_F(IncludedAIClientTest, a_large_body_is_sent_without_waiting_for_a_continue) {
    service.play(events({R"({"type":"delta","text":"ok"})", R"({"type":"done","model":"m"})"}));
    IncludedAIClient::send(services, "p", std::string(200000, 'w'), "review", {},
                           [this](Result<Reply> ended) { result = ended; });
    EXPECT_TRUE(finish().ok());
    EXPECT_EQ(json::parse(service.received().at(0).body)["input"].get<std::string>().size(), 200000u);
}

TEST_F(IncludedAIClientTest, a_kind_is_checked_before_anything_else) {
    for (const char* kind : {"Summary", "notes", ""}) {
        SCOPED_TRACE(kind);
        result.reset();
        account.setSessionToken(std::nullopt);
        startStream(kind);
        const auto ended = finish();
        EXPECT_EQ(errorCode(ended.error()), "invalid_kind");
        EXPECT_EQ(includedError(ended.error()).message(), "This AI action is unavailable.");
    }
    EXPECT_TRUE(service.received().empty());
}

TEST_F(IncludedAIClientTest, without_a_session_nothing_is_sent) {
    account.setSessionToken(std::nullopt);
    const auto ended = streamed(events({R"({"type":"done","model":"m"})"}));
    EXPECT_EQ(includedError(ended.error()).message(), "Sign in to use Tovrin AI.");
    EXPECT_EQ(errorCode(ended.error()), "unauthorized");
    EXPECT_TRUE(service.received().empty());
}

TEST_F(IncludedAIClientTest, a_refused_token_ends_the_session) {
    service.acceptToken("another-token");
    const auto ended = streamed(events({}));
    const auto error = includedError(ended.error());
    EXPECT_EQ(error.code(), "unauthorized");
    EXPECT_EQ(error.message(), "Sign in again to use Tovrin AI.");
    EXPECT_EQ(account.sessionToken(), std::nullopt);
    EXPECT_EQ(account.error(), "Sign in again to use Tovrin.");
}

TEST_F(IncludedAIClientTest, error_answers_carry_their_codes) {
    struct Case {
        const char* name;
        Scripted reply;
        std::string code;
        std::string message;
    };
    Case cases[] = {
        {"usage limit",
         {429, "application/json", {R"({"error":{"code":"x","message":"y"}})"}},
         "usage_limit",
         "Your included AI limit has been reached. Recording and transcription still work."},
        {"envelope",
         {500, "application/json", {R"({"error":{"code":"model_down","message":"Resting."}})"}},
         "model_down",
         "Resting."},
        {"no body", {404, "text/plain", {}}, "unavailable", "Tovrin AI is unavailable. Try again later."},
        {"a redirect is not followed",
         {302, "text/html", {"<a href=\"https://elsewhere.example/\">moved</a>"}},
         "unavailable",
         "Tovrin AI is unavailable. Try again later."},
        {"a large error body is read only in part",
         {500, "application/json", {std::string(20000, ' ') + R"({"error":{"code":"c","message":"m"}})"}},
         "unavailable",
         "Tovrin AI is unavailable. Try again later."},
        {"not an event stream",
         {200, "application/json", {R"({"type":"done"})"}},
         "unavailable",
         "Tovrin AI is unavailable. Try again later."},
        {"an empty success",
         {200, "text/event-stream", {}},
         "incomplete_stream",
         "The AI response was interrupted. Try again."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        result.reset();
        const auto ended = streamed(c.reply);
        ASSERT_FALSE(ended.ok());
        const auto error = includedError(ended.error());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_FALSE(error.hasStreamedText());
    }
    EXPECT_EQ(account.sessionToken(), token);
    EXPECT_EQ(service.received().size(), std::size(cases));
}

TEST_F(IncludedAIClientTest, streams_fail_as_the_service_says_or_as_they_end) {
    struct Case {
        const char* name;
        Scripted reply;
        std::string code;
        bool streamed;
    };
    Case cases[] = {
        {"an error event after text",
         events({R"({"type":"delta","text":"Part"})", R"({"type":"error","code":"overloaded","message":"Busy."})"}),
         "overloaded", true},
        {"an error event without details", events({R"({"type":"error"})"}), "unavailable", false},
        {"an event of another type", events({R"({"type":"ping"})"}), "unavailable", false},
        {"a delta without text", events({R"({"type":"delta"})"}), "unavailable", false},
        {"done without a model", events({R"({"type":"delta","text":"a"})", R"({"type":"done"})"}), "unavailable", true},
        {"data that is not an event", events({"not json"}), "connection_failed", false},
        {"a stream that ends before done", events({R"({"type":"delta","text":"a"})"}), "incomplete_stream", true},
        {"pending data at the end is dropped",
         {200, "text/event-stream", {"data: {\"type\":\"done\",\"model\":\"m\"}\n"}},
         "incomplete_stream",
         false},
        {"a cut connection",
         {200,
          "text/event-stream",
          {ScriptedAIService::event(R"({"type":"delta","text":"a"})")},
          0ms,
          Scripted::End::cut},
         "connection_failed",
         true},
        {"a line past the limit",
         {200, "text/event-stream", {"data: " + std::string(1'100'000, 'x')}},
         "unavailable",
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        result.reset();
        const auto ended = streamed(c.reply);
        ASSERT_FALSE(ended.ok());
        const auto error = includedError(ended.error());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.hasStreamedText(), c.streamed);
    }
}

TEST_F(IncludedAIClientTest, done_after_only_empty_text_fails_but_still_updates_the_usage) {
    const auto ended =
        streamed(events({R"({"type":"delta","text":""})", R"({"type":"done","model":"m","usage":)" + usageJSON + "}"}));
    EXPECT_EQ(errorCode(ended.error()), "unavailable");
    EXPECT_TRUE(account.usage().has_value());
    EXPECT_EQ(texts, std::vector<std::string>{""});
}

TEST_F(IncludedAIClientTest, the_stream_may_be_written_in_any_pieces) {
    const std::string stream =
        ": hello\r\nevent: delta\r\ndata: {\"type\":\"delta\",\r\ndata:  \"text\":\"caf\xC3\xA9\"}\r\n\r\n"
        "id: 2\ndata: {\"type\":\"done\",\"model\":\"m\"}\n\n";
    Scripted reply{200, "Text/Event-Stream; charset=utf-8", {}, 2ms};
    for (const char byte : stream)
        reply.chunks.emplace_back(1, byte);
    const auto ended = streamed(reply);
    ASSERT_TRUE(ended.ok()) << errorCode(ended.error());
    EXPECT_EQ(ended.value(), (Reply{"caf\xC3\xA9", "m"}));
}

TEST_F(IncludedAIClientTest, nothing_after_done_is_waited_for) {
    auto reply = events({R"({"type":"delta","text":"a"})", R"({"type":"done","model":"m"})"});
    reply.chunks.push_back(ScriptedAIService::event(R"({"type":"error"})"));
    reply.end = Scripted::End::stall;
    const auto ended = streamed(reply);
    ASSERT_TRUE(ended.ok());
    EXPECT_EQ(ended.value().text, "a");
    service.release();
}

TEST_F(IncludedAIClientTest, a_stop_ends_a_waiting_request_with_a_cancellation) {
    auto reply = events({R"({"type":"delta","text":"a"})"});
    reply.end = Scripted::End::stall;
    service.play(reply);
    std::stop_source stop;
    startStream("summary", stop.get_token());
    queue.runUntil([this] {
        std::lock_guard lock(textsLock);
        return !texts.empty();
    });
    stop.request_stop();
    EXPECT_EQ(errorCode(finish().error()), "<cancelled>");
    service.release();
}

TEST_F(IncludedAIClientTest, the_certificate_is_verified) {
    environment.clear();
    const auto ended = streamed(events({R"({"type":"delta","text":"a"})", R"({"type":"done","model":"m"})"}));
    EXPECT_EQ(errorCode(ended.error()), "connection_failed");
    EXPECT_TRUE(service.received().empty());
}

TEST(IncludedAIClientHTTP, plain_http_is_accepted_on_the_loopback_address) {
    TemporaryFolder folder;
    ScriptedAIService service(folder.path(), ScriptedAIService::Scheme::http);
    ManualMainQueue queue;
    AccountStore account({.preview = true, .serviceBase = service.baseURL()});
    account.setSessionToken("tovrin_session_test_token");
    service.play({200,
                  "text/event-stream",
                  {ScriptedAIService::event(R"({"type":"delta","text":"ok"})"),
                   ScriptedAIService::event(R"({"type":"done","model":"m"})")}});
    std::optional<Result<Reply>> result;
    IncludedAIClient::send({queue, account, queue}, "p", "i", "cleanup", {},
                           [&](Result<Reply> ended) { result = ended; });
    queue.runUntil([&] { return result.has_value(); });
    ASSERT_TRUE(result->ok()) << errorCode(result->error());
    EXPECT_EQ(result->value().text, "ok");
}

TEST(IncludedAIClientLifetime, aReplyThatEndsAfterTheAccountWentPostsNothing) {
    TemporaryFolder folder;
    ScriptedAIService service(folder.path(), ScriptedAIService::Scheme::http);
    ManualMainQueue queue;
    RetiringQueue mainQueue(queue);
    auto account = std::make_unique<AccountStore>(AccountStore::Options{.preview = true, .serviceBase = service.baseURL()});
    account->setSessionToken("tovrin_session_test_token");
    service.acceptToken("tovrin_session_test_token");
    service.play({200, "text/event-stream", {ScriptedAIService::event(R"({"type":"delta","text":"a"})")}, {},
                  ScriptedAIService::Reply::End::stall});
    std::atomic<bool> texted{false};
    WorkerRelease worker;
    IncludedAIClient::stream(
        {mainQueue, *account, queue}, "p", "i", "summary",
        [&](const std::string&) {
            texted = true;
            queue.post([] {}); // wakes the wait below
        },
        {}, [token = worker.token()](Result<Reply>) {});
    queue.runUntil([&] { return texted.load(); });

    account.reset();
    mainQueue.retire();
    service.release(); // the reply ends, cut off, and the request answers
    ASSERT_TRUE(worker.waitForRelease());
    EXPECT_EQ(mainQueue.postsAfterRetiring(), 0);
}

} // namespace
} // namespace tovrin
