#include "OrvelCore/Recordings/SendMenuItems.hpp"

#include <gtest/gtest.h>

#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Case = RecordingMenuItem::Case;
using Kind = HandoffAction::Kind;

// Settings with Linear ("Design") and Jira configured, only Linear's token stored, and two
// MCP servers of which one can create tasks.
class SendMenuItemsTest : public ::testing::Test {
protected:
    SendMenuItemsTest() {
        Settings edited = settings.current();
        edited.integrations.linearTeamID = "team-1";
        edited.integrations.linearTeamName = "Design";
        edited.integrations.jira.site = "acme";
        edited.integrations.jira.email = "me@acme.test";
        edited.integrations.jira.projectID = "10";
        edited.integrations.jira.issueTypeID = "3";
        MCPServerConfig ready;
        ready.id = "tracker";
        ready.name = "Tracker";
        ready.url = "https://tracker.test/mcp";
        ready.createTool = "create_issue";
        MCPServerConfig toolless = ready;
        toolless.id = "notes";
        toolless.name = "Notes";
        toolless.createTool.clear();
        edited.integrations.mcpServers = {toolless, ready};
        settings.save(edited);
        keychain.write(TaskTargets::keychainService(TaskTarget::linear), TaskTargets::keychainAccount(TaskTarget::linear),
                       "lin_key", "Tovrin Linear key");
        handoff.copyText = [this](const std::string& text) { copied.push_back(text); };
        menu.context = [this]() -> std::optional<HandoffContext> {
            ++contextsMade;
            return available ? std::optional(context) : std::nullopt;
        };
        menu.openIntegrations = [this] { ++integrationsOpened; };
        menu.perform = [this](const RecordingMenuItem& item) { handedBack.push_back(item); };
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **Send the deck** [0:10]\n");
        context.transcript = TranscriptDocument::paragraphs("**[00:05]** **Ana:** Hello\n");
    }

    std::vector<std::string> titles(const SendMenuItems::Section& section) const {
        std::vector<std::string> shown;
        for (const auto& entry : section.entries) {
            if (entry.kind == SendMenuItems::Entry::Kind::button) shown.push_back(entry.buttons.at(0).title);
            else shown.push_back(entry.title + " >");
        }
        return shown;
    }
    const SendMenuItems::Section& section(const std::vector<SendMenuItems::Section>& all, const std::string& title) const {
        for (const auto& each : all) {
            if (each.title == title) return each;
        }
        throw std::runtime_error("no section " + title);
    }

    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    ManualMainQueue queue;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    SendMenuItems menu{handoff, settings, keychain};
    HandoffContext context;
    bool available = true;
    int contextsMade = 0;
    int integrationsOpened = 0;
    std::vector<std::string> copied;
    std::vector<RecordingMenuItem> handedBack;
};

TEST_F(SendMenuItemsTest, onlyConfiguredTargetsWithATokenAndServersThatCreateAreOffered) {
    const auto all = menu.sections();
    const auto& systems = section(all, "Task systems");
    EXPECT_EQ(titles(systems), (std::vector<std::string>{"Send to Linear \u00B7 Design\u2026", "Send to Tracker\u2026", "Connect >"}));
    std::vector<std::string> connect;
    for (const auto& button : systems.entries.back().buttons) connect.push_back(button.title);
    EXPECT_EQ(connect, (std::vector<std::string>{"Jira\u2026", "Asana\u2026", "Notion\u2026", "MCP Server\u2026"}))
        << "Jira is configured but its token is gone";

    // A team name left empty names the target alone.
    Settings edited = settings.current();
    edited.integrations.linearTeamName.clear();
    settings.save(edited);
    EXPECT_EQ(titles(section(menu.sections(), "Task systems")).front(), "Send to Linear\u2026");
}

TEST_F(SendMenuItemsTest, taskMenusCountTheirTasksAndShowNoShortcuts) {
    menu.shortcuts = true;
    EXPECT_EQ(section(menu.sections(), "Copy").entries.at(0).buttons.at(0).shortcut, "Ctrl+Shift+C");
    for (const auto& [count, header] : std::vector<std::pair<int, std::string>>{{1, "This task"}, {3, "3 tasks"}}) {
        menu.only = std::vector<HandoffTask>(static_cast<std::size_t>(count), context.tasks().front());
        const auto all = menu.sections();
        ASSERT_EQ(all.front().title, std::optional(header));
        EXPECT_EQ(titles(all.front()).front(), "Copy for Email");
        for (const auto& shown : all) {
            for (const auto& entry : shown.entries) {
                for (const auto& button : entry.buttons) EXPECT_EQ(button.shortcut, "") << button.title;
            }
        }
    }
}

TEST_F(SendMenuItemsTest, agentSubmenusNameTheAgentFolderOnlyWhenOneIsSet) {
    // The agents' own submenus, after the web agents' buttons.
    const auto agents = [&] {
        std::vector<SendMenuItems::Entry> found;
        const auto all = menu.sections();
        for (const auto& entry : section(all, "Agents").entries) {
            if (entry.kind == SendMenuItems::Entry::Kind::agent) found.push_back(entry);
        }
        return found;
    };
    ASSERT_EQ(agents().size(), 2u);
    EXPECT_EQ(agents().at(0).title, "Claude Code");
    EXPECT_EQ(agents().at(0).openIn, std::nullopt);
    Settings edited = settings.current();
    edited.integrations.agentFolder = "/home/me/src/website/";
    settings.save(edited);
    EXPECT_EQ(agents().at(1).title, "Codex");
    EXPECT_EQ(agents().at(1).openIn, std::optional<std::string>("Open in website"));
}

TEST_F(SendMenuItemsTest, itemsRunThroughTheControllerOrGoBackToTheOwner) {
    menu.run(Case::copyMarkdown);
    EXPECT_EQ(copied.back(), Handoff::markdown(context, std::nullopt, false));
    EXPECT_EQ(handoff.last(), HandoffAction::of(Kind::copyMarkdown));

    menu.run(Case::copyMarkdownWithTranscript);
    EXPECT_EQ(copied.back(), Handoff::markdown(context, std::nullopt, true));
    EXPECT_EQ(handoff.last(), HandoffAction::of(Kind::copyMarkdown)) << "the transcript copy is no way out to repeat";

    menu.run(RecordingMenuItem::connect(TaskTarget::jira));
    menu.run(Case::addMCPServer);
    EXPECT_EQ(integrationsOpened, 2);

    menu.run(Case::exportNotes);
    menu.run(Case::trash);
    EXPECT_EQ(handedBack, (std::vector<RecordingMenuItem>{Case::exportNotes, Case::trash}));

    // Without a context the controller's items do nothing.
    available = false;
    const auto before = copied.size();
    menu.run(Case::copyPrompt);
    menu.run(Case::copyMarkdownWithTranscript);
    menu.copyCommand(HandoffAgent::claude);
    EXPECT_EQ(copied.size(), before);
    EXPECT_EQ(handoff.last(), HandoffAction::of(Kind::copyMarkdown));
}

TEST_F(SendMenuItemsTest, openInFolderRemembersTheAgentAndLaunchesInTheChosenFolder) {
    std::vector<std::string> asked;
    std::function<void(std::optional<std::string>)> answer;
    menu.chooseFolder = [&](HandoffAgent agent, auto done) {
        asked.push_back(std::string(rawValue(agent)));
        answer = std::move(done);
    };
    menu.openInFolder(HandoffAgent::codex);
    EXPECT_EQ(asked, std::vector<std::string>{"codex"});
    EXPECT_EQ(handoff.last(), HandoffAction::of(Kind::codex));
    answer(std::nullopt); // cancelled: nothing starts
    EXPECT_FALSE(handoff.status());
}

TEST_F(SendMenuItemsTest, theRepeatableLastFallsBackToTheEmailCopyWhenItsTargetIsGone) {
    const IntegrationSettings integrations = settings.current().integrations;
    const HandoffAction email = HandoffAction::of(Kind::copyEmail);
    const std::vector<std::pair<HandoffAction, HandoffAction>> cases{
        {HandoffAction::task(TaskTarget::linear), HandoffAction::task(TaskTarget::linear)},
        {HandoffAction::task(TaskTarget::jira), email},   // configured, no token
        {HandoffAction::task(TaskTarget::asana), email},  // not configured
        {HandoffAction::mcp("tracker"), HandoffAction::mcp("tracker")},
        {HandoffAction::mcp("notes"), email},             // no create tool
        {HandoffAction::mcp("gone"), email},
        {HandoffAction::of(Kind::codex), HandoffAction::of(Kind::codex)},
    };
    for (const auto& [last, expected] : cases) {
        SCOPED_TRACE(last.rawName());
        EXPECT_EQ(SendMenuItems::repeatableLast(last, integrations, keychain), expected);
    }
}

} // namespace
} // namespace tovrin
