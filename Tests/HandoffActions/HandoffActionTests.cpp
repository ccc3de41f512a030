#include "OrvelCore/HandoffActions/HandoffAction.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Kind = HandoffAction::Kind;

TEST(HandoffAction, storedNamesAndTitles) {
    IntegrationSettings integrations;
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    integrations.mcpServers = {server};
    struct Case {
        HandoffAction action;
        const char* name;
        const char* title;
    };
    const Case cases[] = {
        {HandoffAction::task(TaskTarget::linear), "linear", "Send to Linear"},
        {HandoffAction::task(TaskTarget::notion), "notion", "Send to Notion"},
        {HandoffAction::mcp(server.id), nullptr, "Send to Tracker"},
        {HandoffAction::mcp("gone"), "mcp:gone", "Send to MCP"},
        {HandoffAction::of(Kind::copyEmail), "copyEmail", "Copy for Email"},
        {HandoffAction::of(Kind::copyMarkdown), "copyMarkdown", "Copy as Markdown"},
        {HandoffAction::of(Kind::copyPrompt), "copyPrompt", "Copy as Prompt"},
        {HandoffAction::of(Kind::email), "email", "Email\u2026"},
        {HandoffAction::of(Kind::claude), "claude", "Open in Claude"},
        {HandoffAction::of(Kind::chatGPT), "chatGPT", "Open in ChatGPT"},
        {HandoffAction::of(Kind::claudeCode), "claudeCode", "Claude Code"},
        {HandoffAction::of(Kind::codex), "codex", "Codex"},
    };
    for (const Case& c : cases) {
        const std::string name = c.name ? c.name : "mcp:" + server.id;
        SCOPED_TRACE(name);
        EXPECT_EQ(c.action.rawName(), name);
        EXPECT_EQ(HandoffAction::fromRawName(name), c.action);
        EXPECT_EQ(c.action.title(integrations, false), c.title);
    }
    EXPECT_EQ(HandoffAction::of(Kind::copyEmail).title(integrations, true), "Copy Notes");
    EXPECT_EQ(HandoffAction::fromRawName("mcp:"), HandoffAction::mcp(""));
    for (const char* unknown : {"Linear", "copyemail", "", "mcp"}) EXPECT_FALSE(HandoffAction::fromRawName(unknown)) << unknown;
}

class HandoffDispatchTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    UserDefaults defaults;
    std::vector<std::string> copied;
    std::vector<std::string> opened;
    bool opens = true;
    HandoffContext context;
    std::unique_ptr<HandoffController> controller;

    void SetUp() override {
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Summary\nShipped.\n## Tasks\n- **Ship it** [0:10]\n");
        make();
    }

    void make() {
        controller = std::make_unique<HandoffController>(queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; },
                                                         &defaults);
        controller->copyText = [this](const std::string& text) { copied.push_back(text); };
        controller->openAddress = [this](const std::string& url) {
            opened.push_back(url);
            return opens;
        };
    }
};

TEST_F(HandoffDispatchTest, theLastActionIsKeptAcrossLaunches) {
    EXPECT_EQ(controller->last(), HandoffAction::of(Kind::copyEmail));
    controller->perform(HandoffAction::of(Kind::copyMarkdown), context, std::nullopt);
    EXPECT_EQ(defaults.value("handoff.last"), Json("copyMarkdown"));
    make();
    EXPECT_EQ(controller->last(), HandoffAction::of(Kind::copyMarkdown));
    defaults.set("handoff.last", "nonsense");
    make();
    EXPECT_EQ(controller->last(), HandoffAction::of(Kind::copyEmail));
}

TEST_F(HandoffDispatchTest, copiesShowWhatTheyDid) {
    controller->perform(HandoffAction::of(Kind::copyMarkdown), context, std::nullopt);
    EXPECT_EQ(copied.back(), Handoff::markdown(context, std::nullopt, false));
    EXPECT_EQ(controller->status()->text, "Copied as Markdown");
    controller->perform(HandoffAction::of(Kind::copyPrompt), context, std::nullopt);
    EXPECT_EQ(copied.back(), Handoff::agentPrompt(context, std::nullopt, false));
    EXPECT_EQ(controller->status()->text, "Prompt copied");

    // The copy with the transcript takes the whole notes and is no action to repeat.
    controller->copyMarkdownWithTranscript(context);
    EXPECT_EQ(copied.back(), Handoff::markdown(context, std::nullopt, true));
    EXPECT_EQ(controller->status()->text, "Copied with the transcript");
    EXPECT_EQ(controller->last(), HandoffAction::of(Kind::copyPrompt));
}

TEST_F(HandoffDispatchTest, webAgentsGetThePromptInTheirAddressOrOnThePasteboard) {
    controller->perform(HandoffAction::of(Kind::claude), context, std::nullopt);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with("https://claude.ai/new?q="));
    EXPECT_EQ(URLComponents::parse(opened[0])->firstItem("q")->value, Handoff::agentPrompt(context, std::nullopt, false));
    EXPECT_FALSE(controller->status());

    context.document = SummaryDocument::parse("## Summary\n" + std::string(7000, 'w') + "\n");
    controller->perform(HandoffAction::of(Kind::chatGPT), context, std::nullopt);
    EXPECT_EQ(opened.back(), "https://chatgpt.com/");
    EXPECT_EQ(copied.back(), Handoff::agentPrompt(context, std::nullopt, false));
    EXPECT_EQ(controller->status()->text, "Too long for a link: paste the prompt into ChatGPT");

    // A page that nothing opens is a failure, not silence.
    opens = false;
    controller->perform(HandoffAction::of(Kind::email), context, std::nullopt);
    EXPECT_TRUE(opened.back().starts_with("mailto:?subject=Sync&body="));
    EXPECT_EQ(controller->status()->text, "Couldn\u2019t send it");
}

TEST_F(HandoffDispatchTest, sendingActionsWaitForTheRunningSend) {
    // A send that never ends: its system blocks until the test lets it go.
    struct Gate final : TaskSystem {
        std::mutex mutex;
        std::condition_variable open;
        bool released = false;
        CreatedTask create(const TaskDraft& draft) override {
            std::unique_lock lock(mutex);
            open.wait(lock, [&] { return released; });
            return {draft.title, std::nullopt};
        }
    };
    auto gate = std::make_shared<Gate>();
    HandoffController sending(queue, [gate](TaskTarget) -> std::shared_ptr<TaskSystem> { return gate; }, &defaults);
    sending.perform(HandoffAction::task(TaskTarget::linear), context, std::nullopt);
    EXPECT_TRUE(sending.sending());
    sending.perform(HandoffAction::task(TaskTarget::jira), context, std::nullopt);
    EXPECT_EQ(sending.last(), HandoffAction::task(TaskTarget::linear));
    sending.perform(HandoffAction::of(Kind::copyPrompt), context, std::nullopt);
    EXPECT_EQ(sending.last(), HandoffAction::of(Kind::copyPrompt));
    {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->open.notify_all();
    queue.runUntil([&] { return !sending.sending(); });
    EXPECT_EQ(sending.status()->text, "Created in Linear");
}

} // namespace
} // namespace tovrin
