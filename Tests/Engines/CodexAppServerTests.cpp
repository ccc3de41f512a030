#include "OrvelCore/Engines/CodexAppServer.hpp"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <atomic>
#include <mutex>

#include "EngineTestHost.hpp"
#include "Support/RetiringQueue.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Outcome = CodexAppServer::Outcome;

// The replies of a stand-in app-server, as bash commands run when each request arrives.
struct Script {
    std::string onInitialize = R"(echo '{"id":1,"result":{"userAgent":"codex/0.46"}}')";
    std::string onThreadStart = R"(echo '{"id":2,"result":{"thread":{"id":"thr_123"}}}')";
    std::string onTurnStart = R"(echo '{"id":3,"result":{"turn":{"id":"t1","status":"inProgress"}}}'
echo '{"method":"item\/agentMessage\/delta","params":{"delta":"Hel"}}'
echo '{"method":"item/agentMessage/delta","params":{"delta":"lo"}}'
echo '{"method":"turn/completed","params":{"turn":{"status":"completed"}}}')";
    std::string beforeLoop;
    std::string afterLoop; // once the client has closed the server's input
};

class CodexAppServerTest : public EngineTestHost {
protected:
    std::filesystem::path received = folder / "received.log";
    std::filesystem::path pidFile = folder / "server.pid";

    std::filesystem::path writeServer(const Script& script) {
        return writeToolScript(folder / "bin" / "codex", "echo $$ > " + shellQuoted(pidFile.string()) + "\n" +
                                                             script.beforeLoop +
                                                             "\nwhile IFS= read -r line; do\n"
                                                             "  printf '%s\\n' \"$line\" >> " +
                                                             shellQuoted(received.string()) +
                                                             "\n"
                                                             "  case \"$line\" in\n"
                                                             "    *'\"method\":\"initialize\"'*) " +
                                                             script.onInitialize +
                                                             " ;;\n"
                                                             "    *'\"method\":\"thread\\/start\"'*) " +
                                                             script.onThreadStart +
                                                             " ;;\n"
                                                             "    *'\"method\":\"turn\\/start\"'*) " +
                                                             script.onTurnStart +
                                                             " ;;\n"
                                                             "  esac\n"
                                                             "done\n" +
                                                             script.afterLoop);
    }

    CodexAppServer::Request request(const std::filesystem::path& executable) {
        CodexAppServer::Request made;
        made.executable = executable;
        made.arguments = {"app-server", "--disable", "hooks"};
        made.directory = folder.path();
        made.environment = {{"PATH", "/usr/bin:/bin"}};
        made.timeout = 180s;
        made.prompt = "Write the notes/summary.";
        made.input = "Ana: hello";
        made.model = "gpt-5.6";
        made.effort = "low";
        return made;
    }

    void start(CodexAppServer::Request made) {
        CodexAppServer::run(
            queue, std::move(made),
            [this](std::string_view text) {
                {
                    std::lock_guard lock(textsLock);
                    texts.emplace_back(text);
                }
                queue.post([] {}); // wakes a test that waits for the text
            },
            [this](Outcome ended) {
                ++outcomes;
                outcome = std::move(ended);
            });
    }
    Outcome finish() {
        queue.runUntil([this] { return outcome.has_value(); });
        return *outcome;
    }

    // A process id watcher that becomes readable when the server is gone; -1 when it is
    // gone already.
    int watchServer() {
        std::ifstream file(pidFile);
        pid_t pid = 0;
        file >> pid;
        return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }
    static bool ended(int watch, int milliseconds) {
        if (watch < 0) return true;
        pollfd gone{watch, POLLIN, 0};
        return ::poll(&gone, 1, milliseconds) == 1;
    }

    std::mutex textsLock;
    std::vector<std::string> texts;
    std::optional<Outcome> outcome;
    int outcomes = 0;
};

TEST_F(CodexAppServerTest, a_whole_conversation_streams_the_answer_and_writes_the_exact_messages) {
    start(request(writeServer({})));
    EXPECT_EQ(finish(), Outcome::done("Hello"));
    EXPECT_EQ(texts, (std::vector<std::string>{"Hel", "Hello"}));
    std::string cwd = folder.path().string();
    std::string escaped;
    for (const char character : cwd)
        escaped += character == '/' ? std::string("\\/") : std::string(1, character);
    EXPECT_EQ(
        linesOf(received),
        (std::vector<std::string>{
            R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"tovrin","version":"1"}}})",
            R"({"method":"initialized","params":{}})",
            R"({"id":2,"method":"thread\/start","params":{"approvalPolicy":"never","cwd":")" + escaped +
                R"(","developerInstructions":"Write the notes\/summary.","ephemeral":true,"model":"gpt-5.6","sandbox":"read-only"}})",
            R"({"id":3,"method":"turn\/start","params":{"effort":"low","input":[{"text":"Ana: hello","text_elements":[],"type":"text"}],"threadId":"thr_123"}})",
        }));
}

TEST_F(CodexAppServerTest, the_server_is_stopped_after_a_successful_turn) {
    start(request(writeServer({})));
    finish();
    const int watch = watchServer();
    EXPECT_TRUE(ended(watch, 10000));
    if (watch >= 0) ::close(watch);
}

// The owner goes mid-turn, then its queue: the server is stopped and its end reaches neither.
TEST_F(CodexAppServerTest, nothing_of_a_run_outlives_its_owner) {
    Script script;
    script.onTurnStart = R"(echo '{"id":3,"result":{"turn":{"id":"t1","status":"inProgress"}}}'
echo '{"method":"item/agentMessage/delta","params":{"delta":"Hel"}}')";
    RetiringQueue gone(queue);
    WorkerRelease worker;
    auto owner = std::make_unique<CLIProcess::Owner>();
    auto made = request(writeServer(script));
    made.owner = owner->claim();
    std::atomic<bool> texted{false};
    CodexAppServer::run(
        gone, std::move(made),
        [this, &texted](std::string_view) {
            texted = true;
            queue.post([] {}); // wakes the wait below
        },
        [this, token = worker.token()](Outcome) { ++outcomes; });
    queue.runUntil([&] { return texted.load(); });
    const int watch = watchServer();

    owner.reset();
    gone.retire();
    EXPECT_TRUE(ended(watch, 10000)) << "the server was stopped";
    if (watch >= 0) ::close(watch);
    ASSERT_TRUE(worker.waitForRelease());
    EXPECT_EQ(gone.postsAfterRetiring(), 0);
    EXPECT_EQ(outcomes, 0);
}

TEST_F(CodexAppServerTest, a_server_request_is_refused_and_the_turn_goes_on) {
    Script script;
    script.onThreadStart =
        R"(echo '{"id":"approve-1","method":"execCommandApproval","params":{"command":["rm","-rf","/"]}}'
IFS= read -r reply; printf '%s\n' "$reply" >> )" +
        shellQuoted(received.string()) + R"(
echo '{"id":2,"result":{"thread":{"id":"thr_9"}}}')";
    start(request(writeServer(script)));
    EXPECT_EQ(finish(), Outcome::done("Hello"));
    const auto lines = linesOf(received);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3],
              R"({"error":{"code":-32601,"message":"execCommandApproval is not supported"},"id":"approve-1"})");
}

TEST_F(CodexAppServerTest, an_error_response_ends_the_run) {
    Script script;
    script.onThreadStart = R"(echo '{"id":2,"error":{"code":-32600,"message":"unknown model"}}')";
    start(request(writeServer(script)));
    EXPECT_EQ(finish(), Outcome::failed("threadStart failed: unknown model", false));
}

TEST_F(CodexAppServerTest, a_server_that_exits_early_ends_the_run_with_its_status) {
    Script script;
    script.onInitialize = "exit 3";
    start(request(writeServer(script)));
    EXPECT_EQ(finish(), Outcome::failed("app-server exited with 3", false));
}

TEST_F(CodexAppServerTest, the_time_out_ends_the_run_and_keeps_the_streamed_flag) {
    Script script;
    script.onTurnStart = R"(echo '{"method":"item/agentMessage/delta","params":{"delta":"partial"}}')";
    auto made = request(writeServer(script));
    made.timeout = 30s;
    start(made);
    queue.runUntil([this] {
        std::lock_guard lock(textsLock);
        return !texts.empty();
    });
    queue.advanceBy(29s);
    queue.runPending();
    EXPECT_FALSE(outcome.has_value());
    queue.advanceBy(1s);
    EXPECT_EQ(finish(), Outcome::failed("timed out", true));
    std::lock_guard lock(textsLock);
    EXPECT_EQ(texts, std::vector<std::string>{"partial"});
}

TEST_F(CodexAppServerTest, a_server_that_ignores_termination_is_killed_two_seconds_later) {
    Script script;
    script.beforeLoop = "trap '' TERM";
    script.afterLoop = "exec sleep 100";
    start(request(writeServer(script)));
    EXPECT_EQ(finish(), Outcome::done("Hello"));
    const int watch = watchServer();
    ASSERT_GE(watch, 0);
    EXPECT_FALSE(ended(watch, 50)); // termination asked for, and ignored
    queue.advanceBy(2s);
    EXPECT_TRUE(ended(watch, 10000));
    ::close(watch);
    EXPECT_EQ(outcomes, 1); // its later exit changes nothing
}

TEST_F(CodexAppServerTest, a_server_that_cannot_start_fails_without_streamed_text) {
    start(request(folder / "no-codex"));
    EXPECT_EQ(finish(), Outcome::failed("could not start app-server: No such file or directory", false));
}

TEST_F(CodexAppServerTest, an_endless_line_fails_the_run_instead_of_filling_memory) {
    Script script;
    script.onInitialize = "head -c 9000000 /dev/zero | tr '\\0' x; exec sleep 100";
    start(request(writeServer(script)));
    EXPECT_EQ(finish(), Outcome::failed("app-server wrote a line longer than 8 MiB", false));
}

} // namespace
} // namespace tovrin
