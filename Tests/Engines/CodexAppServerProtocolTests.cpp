#include "OrvelCore/Engines/CodexAppServerProtocol.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Event = CodexAppServerProtocol::Event;

CodexAppServerProtocol conversation(std::optional<std::string> model = "gpt-5.6") {
    CodexAppServerProtocol proto;
    proto.prompt = "Write notes/summary.";
    proto.input = "Ana: hi \"all\"\nBo: ok";
    proto.model = std::move(model);
    proto.effort = "medium";
    proto.directory = "/run/user/1000/tovrin-notes-x";
    return proto;
}

TEST(CodexAppServerProtocol, starts_with_the_initialize_request) {
    EXPECT_EQ(conversation().start(),
              std::vector<std::string>{
                  R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"tovrin","version":"1"}}})"});
}

TEST(CodexAppServerProtocol, the_initialize_result_opens_the_thread_after_the_initialized_notification) {
    auto proto = conversation();
    EXPECT_EQ(
        proto.handle(R"({"id":1,"result":{"userAgent":"codex/0.46"}})"),
        std::vector<Event>{Event::send({
            R"({"method":"initialized","params":{}})",
            R"({"id":2,"method":"thread\/start","params":{"approvalPolicy":"never","cwd":"\/run\/user\/1000\/tovrin-notes-x","developerInstructions":"Write notes\/summary.","ephemeral":true,"model":"gpt-5.6","sandbox":"read-only"}})",
        })});
}

TEST(CodexAppServerProtocol, the_model_is_left_out_only_when_absent) {
    auto withoutModel = conversation(std::nullopt);
    const auto sent = withoutModel.handle(R"({"id":1,"result":{}})");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0].messages[1],
        R"({"id":2,"method":"thread\/start","params":{"approvalPolicy":"never","cwd":"\/run\/user\/1000\/tovrin-notes-x","developerInstructions":"Write notes\/summary.","ephemeral":true,"sandbox":"read-only"}})");
    auto emptyModel = conversation("");
    EXPECT_NE(emptyModel.handle(R"({"id":1,"result":{}})")[0].messages[1].find(R"("model":"")"), std::string::npos);
}

TEST(CodexAppServerProtocol, the_thread_result_starts_the_turn) {
    auto proto = conversation();
    EXPECT_EQ(
        proto.handle(R"({"id":2,"result":{"thread":{"id":"thr_7"},"model":"gpt-5.6"}})"),
        std::vector<Event>{Event::send({
            R"({"id":3,"method":"turn\/start","params":{"effort":"medium","input":[{"text":"Ana: hi \"all\"\nBo: ok","text_elements":[],"type":"text"}],"threadId":"thr_7"}})",
        })});
    EXPECT_EQ(proto.handle(R"({"id":2,"result":{"thread":{}}})"),
              std::vector<Event>{Event::failed("thread/start gave no thread")});
    EXPECT_TRUE(proto.handle(R"({"id":3,"result":{"turn":{"id":"t"}}})").empty());
}

TEST(CodexAppServerProtocol, requests_of_the_server_are_refused_with_their_id_echoed) {
    auto proto = conversation();
    EXPECT_EQ(proto.handle(R"({"id":1,"method":"execCommandApproval","params":{"command":["rm"]}})"),
              std::vector<Event>{Event::send(
                  {R"({"error":{"code":-32601,"message":"execCommandApproval is not supported"},"id":1})"})});
    EXPECT_EQ(proto.handle(R"({"id":"req-9","method":"item/tool/call"})"),
              std::vector<Event>{Event::send(
                  {R"({"error":{"code":-32601,"message":"item\/tool\/call is not supported"},"id":"req-9"})"})});
}

TEST(CodexAppServerProtocol, error_responses_name_the_request) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":1,"error":{"code":-1,"message":"bad client"}})", "initialize failed: bad client"},
        {R"({"id":2,"error":{"code":-1,"message":"model not found"}})", "threadStart failed: model not found"},
        {R"({"id":3,"error":{"code":-1}})", "turnStart failed: error"},
    };
    for (const auto& [line, reason] : cases) {
        SCOPED_TRACE(line);
        auto proto = conversation();
        EXPECT_EQ(proto.handle(line), std::vector<Event>{Event::failed(reason)});
    }
}

TEST(CodexAppServerProtocol, deltas_build_the_answer_and_report_the_whole_of_it) {
    auto proto = conversation();
    EXPECT_TRUE(proto.handle(R"({"method":"item/agentMessage/delta","params":{"delta":""}})").empty());
    EXPECT_FALSE(proto.streamed);
    EXPECT_EQ(proto.handle(R"({"method":"item/agentMessage/delta","params":{"delta":"abc"}})"),
              std::vector<Event>{Event::answerSoFar("abc")});
    EXPECT_EQ(proto.handle(R"({"method":"item\/agentMessage\/delta","params":{"delta":"de"}})"),
              std::vector<Event>{Event::answerSoFar("abcde")});
    EXPECT_TRUE(proto.streamed);
    EXPECT_EQ(proto.handle(R"({"method":"turn/completed","params":{"turn":{"status":"completed"}}})"),
              std::vector<Event>{Event::done("abcde")});
}

TEST(CodexAppServerProtocol, a_completed_agent_message_wins_over_the_deltas) {
    auto proto = conversation();
    proto.handle(R"({"method":"item/agentMessage/delta","params":{"delta":"draft"}})");
    proto.handle(R"({"method":"item/completed","params":{"item":{"type":"reasoning","text":"thinking"}}})");
    proto.handle(R"({"method":"item/completed","params":{"item":{"type":"agentMessage","text":"first"}}})");
    proto.handle(R"({"method":"item/completed","params":{"item":{"type":"agentMessage","text":"Final notes"}}})");
    EXPECT_EQ(proto.handle(R"({"method":"turn/completed","params":{}})"),
              std::vector<Event>{Event::done("Final notes")});
}

TEST(CodexAppServerProtocol, the_end_of_the_turn_is_judged_by_its_status) {
    const std::pair<const char*, Event> cases[] = {
        {R"({"method":"turn/completed","params":{"turn":{"status":"failed","error":{"message":"quota"}}}})",
         Event::failed("turn quota")},
        {R"({"method":"turn/completed","params":{"turn":{"status":"interrupted"}}})",
         Event::failed("turn interrupted")},
        {R"({"method":"turn/completed","params":{"turn":{}}})", Event::done("answer")},
        {R"({"method":"turn/completed","params":{"turn":{"status":7}}})", Event::done("answer")},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        auto proto = conversation();
        proto.handle(R"({"method":"item/agentMessage/delta","params":{"delta":"answer"}})");
        EXPECT_EQ(proto.handle(line), std::vector<Event>{expected});
    }
    auto nothing = conversation();
    EXPECT_EQ(nothing.handle(R"({"method":"turn/completed","params":{"turn":{"status":"completed"}}})"),
              std::vector<Event>{Event::failed("empty answer")});
}

TEST(CodexAppServerProtocol, error_notifications_end_the_run_unless_retried) {
    auto proto = conversation();
    EXPECT_TRUE(proto.handle(R"({"method":"error","params":{"willRetry":true,"error":{"message":"busy"}}})").empty());
    EXPECT_EQ(proto.handle(R"({"method":"error","params":{"willRetry":false,"error":{"message":"stream lost"}}})"),
              std::vector<Event>{Event::failed("stream lost")});
    EXPECT_EQ(proto.handle(R"({"method":"error","params":{}})"), std::vector<Event>{Event::failed("error")});
}

TEST(CodexAppServerProtocol, everything_else_is_ignored) {
    auto proto = conversation();
    for (const char* line : {"", "text", "[1,2]", "  ", R"({"id":4,"result":{}})", R"({"id":"1","result":{}})",
                             R"({"id":1.5,"result":{}})", R"({"method":"thread/started","params":{}})",
                             R"({"method":7})", "{\"id\":1,\"result\":{}}garbage"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(proto.handle(line).empty());
    }
    EXPECT_EQ(proto.handle("{\"id\":3,\"result\":{}}\r"), std::vector<Event>{});
    EXPECT_EQ(proto.text, "");
}

} // namespace
} // namespace tovrin
