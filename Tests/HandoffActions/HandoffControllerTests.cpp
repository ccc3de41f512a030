#include "OrvelCore/HandoffActions/HandoffController.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "OrvelCore/Tasks/TaskTargetError.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = SummaryDocument::Kind;
using Moment = HandoffContext::SentMoment;

HandoffTask task(std::string text, std::optional<double> time = std::nullopt, Kind kind = Kind::tasks, bool done = false) {
    return {std::move(text), time, kind, done, std::nullopt, std::nullopt};
}

std::vector<std::string> texts(const std::vector<HandoffTask>& tasks) {
    std::vector<std::string> result;
    for (const HandoffTask& each : tasks) result.push_back(each.text);
    return result;
}

TEST(HandoffSendFilter, sentTextsAndMomentsOfTheSameTargetAreLeftOut) {
    HandoffContext context;
    context.sent = {{"Ship it", {"linear"}}, {"Twice", {"linear"}}, {"Elsewhere", {"asana"}}, {"By name", {"Linear"}}};
    context.sentMoments = {{Kind::tasks, 10, "linear"}, {Kind::bugs, 50, "linear"}, {Kind::tasks, 103.0, "Linear"},
                           {Kind::tasks, 200, "asana"}};
    const std::vector<HandoffTask> candidates{task("Ship it", 10), task("Twice", 40), task("Twice", 52, Kind::bugs),
                                              task("Elsewhere", 200), task("By name"), task("Near", 100), task("Far", 103.01 + 3),
                                              task("Untimed")};
    // "Ship it" is sent by text and claims the moment at 10 s; the two "Twice" tasks share a
    // text, so only the bug's moment at 50 s takes one of them out.
    EXPECT_EQ(texts(HandoffController::unsentTasks(candidates, context, "linear", "Linear", false)),
              (std::vector<std::string>{"Twice", "Elsewhere", "Far", "Untimed"}));
    EXPECT_EQ(HandoffController::unsentTasks(candidates, context, "linear", "Linear", true), candidates);
}

TEST(HandoffSendFilter, aMomentMatchesWithinThreeSecondsClosestFirstAndOnlyOnce) {
    struct Case {
        const char* name;
        std::vector<Moment> moments;
        std::optional<double> time;
        bool matches;
        std::vector<std::string> left; // keys of the moments still unclaimed
    };
    const Case cases[] = {
        {"exactly 3 s", {{Kind::tasks, 13, "k"}}, 10, true, {}},
        {"3.01 s", {{Kind::tasks, 13.01, "k"}}, 10, false, {"k"}},
        {"another kind", {{Kind::bugs, 10, "k"}}, 10, false, {"k"}},
        {"no time", {{Kind::tasks, 0, "k"}}, std::nullopt, false, {"k"}},
        {"closest of two", {{Kind::tasks, 12, "far"}, {Kind::tasks, 10.5, "near"}}, 10, true, {"far"}},
        {"equal distances: the earlier", {{Kind::tasks, 8, "first"}, {Kind::tasks, 12, "second"}}, 10, true, {"second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto moments = c.moments;
        EXPECT_EQ(HandoffController::claimSentMoment(task("t", c.time), moments), c.matches);
        std::vector<std::string> keys;
        for (const Moment& moment : moments) keys.push_back(moment.key);
        EXPECT_EQ(keys, c.left);
    }
}

TEST(HandoffSendFilter, resultLines) {
    const std::vector<HandoffTask> tasks{task("Ship it")};
    EXPECT_EQ(HandoffController::createdText({{"Ship it", "https://l/1"}}, tasks, "Linear"), "Created in Linear");
    EXPECT_EQ(HandoffController::createdText({{"ENG-7", "https://l/1"}}, tasks, "Linear"), "Created ENG-7");
    EXPECT_EQ(HandoffController::createdText({{"A", {}}, {"B", {}}, {"C", {}}}, tasks, "Jira"), "3 tasks created in Jira");
}

// A task system that answers from a script on the sending thread.
class ScriptedSystem final : public TaskSystem {
public:
    std::mutex mutex;
    std::vector<std::string> titles;
    std::optional<std::size_t> failAt;
    std::string url = "https://tracker.example/1";

    CreatedTask create(const TaskDraft& draft) override {
        std::lock_guard lock(mutex);
        if (failAt && titles.size() == *failAt) {
            titles.push_back("(failed)");
            throw TaskTargetError::rejected("Linear: no");
        }
        titles.push_back(draft.title);
        return {draft.title, url};
    }
};

class HandoffControllerTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    std::shared_ptr<ScriptedSystem> system = std::make_shared<ScriptedSystem>();
    bool connected = true;
    HandoffController controller{queue, [this](TaskTarget target) -> std::shared_ptr<TaskSystem> {
                                     if (!connected) throw TaskTargetError::notConnected(std::string(TaskTargets::title(target)));
                                     return system;
                                 }};
    std::vector<std::pair<std::string, CreatedTask>> recorded;
    HandoffContext context;

    void SetUp() override {
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **One** [0:10]\n- **Two** [0:20]\n- **Three** [0:30]\n- **Done**\n");
        context.done = {"Done"};
        controller.onSent = [this](const HandoffContext&, const std::vector<std::pair<HandoffTask, CreatedTask>>& sent,
                                   const std::string& key, const std::string& name) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(key, "linear");
            EXPECT_EQ(name, "Linear");
            recorded.emplace_back(sent[0].first.text, sent[0].second);
            // The recordings window records it in the recording; here the context learns it.
            context.sent[sent[0].first.text].insert(key);
        };
    }

    void waitForTheRun() {
        queue.runUntil([&] { return !controller.sending(); });
    }
};

TEST_F(HandoffControllerTest, aFailureOnTheSecondOfThreeKeepsTheFirstAndASecondSendTakesTheRest) {
    system->failAt = 1;
    controller.sendTasks(TaskTarget::linear, context, std::nullopt);
    EXPECT_TRUE(controller.sending());
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Sending to Linear\u2026", std::nullopt, true, false}));
    waitForTheRun();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].first, "One");
    EXPECT_EQ(system->titles, (std::vector<std::string>{"One", "(failed)"}));
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Linear: no", std::nullopt, false, false}));

    system->failAt.reset();
    controller.sendTasks(TaskTarget::linear, context, std::nullopt);
    waitForTheRun();
    EXPECT_EQ(system->titles, (std::vector<std::string>{"One", "(failed)", "Two", "Three"}));
    EXPECT_EQ(controller.status()->text, "2 tasks created in Linear");
    EXPECT_FALSE(controller.status()->url);

    controller.sendTasks(TaskTarget::linear, context, std::nullopt);
    EXPECT_EQ(controller.status()->text, "Already in Linear");
    EXPECT_FALSE(controller.sending());
}

TEST_F(HandoffControllerTest, oneTaskLinksToItOnlyWhenItsAddressIsAWebPage) {
    controller.sendTasks(TaskTarget::linear, context, std::vector<HandoffTask>{context.tasks()[3]});
    waitForTheRun();
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Created in Linear", "https://tracker.example/1", false, false}));

    system->url = "javascript:alert(1)";
    controller.sendTasks(TaskTarget::linear, context, std::vector<HandoffTask>{context.tasks()[0]});
    waitForTheRun();
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Created in Linear", std::nullopt, false, false}));
    EXPECT_FALSE(recorded.back().second.url);
}

TEST_F(HandoffControllerTest, nothingToSendAndAMissingConnectionSayWhy) {
    controller.sendTasks(TaskTarget::linear, context, std::vector<HandoffTask>{});
    EXPECT_EQ(controller.status()->text, "No open tasks to send");

    connected = false;
    controller.sendTasks(TaskTarget::jira, context, std::nullopt);
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Connect Jira in Settings first", std::nullopt, false, false}));
    EXPECT_FALSE(controller.sending());
    controller.openIntegrations = [] {};
    controller.sendTasks(TaskTarget::jira, context, std::nullopt);
    EXPECT_TRUE(controller.status()->settings);
    EXPECT_TRUE(system->titles.empty());
}

TEST_F(HandoffControllerTest, aSecondSendWhileOneRunsStartsNothing) {
    controller.sendTasks(TaskTarget::linear, context, std::nullopt);
    controller.sendTasks(TaskTarget::linear, context, std::vector<HandoffTask>{context.tasks()[0]});
    waitForTheRun();
    EXPECT_EQ(system->titles, (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(HandoffControllerTest, statusesClearAfterTheirTimeAndANewerOneCancelsTheOlderClearing) {
    controller.show("Copied");
    queue.advanceBy(2799ms);
    EXPECT_TRUE(controller.status());
    queue.advanceBy(1ms);
    EXPECT_FALSE(controller.status());

    controller.show("With a link", "https://x.example/1");
    queue.advanceBy(5999ms);
    EXPECT_TRUE(controller.status());
    queue.advanceBy(1ms);
    EXPECT_FALSE(controller.status());

    controller.show("First");
    queue.advanceBy(1s);
    controller.show("Second");
    queue.advanceBy(2s);
    EXPECT_EQ(controller.status()->text, "Second");
    queue.advanceBy(800ms);
    EXPECT_FALSE(controller.status());

    controller.showWorking("Making the evidence\u2026");
    queue.advanceBy(60s);
    EXPECT_EQ(controller.status()->text, "Making the evidence\u2026");

    controller.fail(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Couldn\u2019t send it", std::nullopt, false, false}));
}

TEST_F(HandoffControllerTest, anMCPServerCreatesInOrderAndAFailureKeepsWhatWasMade) {
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    server.command = "tracker-mcp";
    server.transport = MCPServerConfig::Transport::stdio;
    server.createTool = "create_issue";
    std::vector<MCPServerConfig> servers{server};
    controller.mcpServers = [&] { return servers; };
    std::vector<std::vector<MCPTaskValues>> calls;
    std::optional<std::size_t> failAt = 1;
    controller.createOverMCP = [&](const MCPServerConfig&, std::vector<MCPTaskValues> values, auto onCreated, auto completion) {
        calls.push_back(values);
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (failAt && index == *failAt) {
                completion(std::make_exception_ptr(std::runtime_error("tool failed")));
                return;
            }
            onCreated(index, CreatedTask{"#" + std::to_string(index), "https://tracker.example/" + std::to_string(index)});
        }
        completion(std::nullopt);
    };
    controller.onSent = [&](const HandoffContext&, const std::vector<std::pair<HandoffTask, CreatedTask>>& sent, const std::string& key,
                            const std::string& name) {
        EXPECT_EQ(key, "mcp:" + server.id);
        EXPECT_EQ(name, "Tracker");
        recorded.emplace_back(sent[0].first.text, sent[0].second);
        context.sent[sent[0].first.text].insert(key);
    };

    controller.sendToMCP(server.id, context, std::nullopt);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 3u);
    EXPECT_EQ(calls[0][0].title, "One");
    EXPECT_EQ(calls[0][0].link, "tovrin://recordings/open?id=r&t=10");
    EXPECT_EQ(calls[0][0].recording, "Sync");
    EXPECT_EQ(calls[0][0].time, 10);
    EXPECT_EQ(calls[0][0].description.find("One\n\n["), std::string::npos); // the long text is left out
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(controller.status()->text, "Couldn\u2019t send it");
    EXPECT_FALSE(controller.sending());

    failAt.reset();
    controller.sendToMCP(server.id, context, std::nullopt);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].size(), 2u);
    EXPECT_EQ(controller.status()->text, "2 tasks created in Tracker");

    // A removed server does nothing at all; one without a create tool asks to connect it.
    controller.show("before");
    controller.sendToMCP("gone", context, std::nullopt);
    EXPECT_EQ(controller.status()->text, "before");
    servers[0].createTool.clear();
    controller.sendToMCP(server.id, context, std::vector<HandoffTask>{context.tasks()[0]});
    EXPECT_EQ(controller.status()->text, "Connect Tracker in Settings first");
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
} // namespace tovrin
