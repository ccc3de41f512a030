#include "OrvelCore/HandoffActions/AgentHandoff.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::perms permissions(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::all;
}

// A stand-in agent on PATH: it writes the folder it runs in and each argument it got.
fs::path fakeAgent(const fs::path& folder, const std::string& name) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / name) << "#!/bin/sh\n{ pwd; printf '%d\\n' \"$#\"; printf '%s' \"$1\"; } > \"$AGENT_LOG\"\n";
    fs::permissions(bin / name, fs::perms::owner_all);
    return bin;
}

int runShell(const std::string& shell, const std::string& script, const fs::path& bin, const fs::path& log) {
    const std::string command = "AGENT_LOG=" + Handoff::shellQuoted(log.string()) + " PATH=" + Handoff::shellQuoted(bin.string() + ":/usr/bin:/bin") +
                                " " + shell + " -c " + Handoff::shellQuoted(script);
    return std::system(command.c_str());
}

TEST(AgentHandoffFiles, promptFilesAreNamedAfterTheSecondAndNeverReplaced) {
    ScopedLocale zone("en_US", "UTC");
    TemporaryFolder folder;
    const Date moment = Date{} + std::chrono::seconds(1741356309); // 2025-03-07 14:05:09 UTC
    EXPECT_EQ(AgentHandoff::promptFileName(moment), "prompt 2025-03-07 14.05.09.md");
    const fs::path first = AgentHandoff::writePromptFile(folder.path(), moment, "one");
    const fs::path second = AgentHandoff::writePromptFile(folder.path(), moment, "two");
    const fs::path third = AgentHandoff::writePromptFile(folder.path(), moment, "three");
    EXPECT_EQ(first.filename(), "prompt 2025-03-07 14.05.09.md");
    EXPECT_EQ(second.filename(), "prompt 2025-03-07 14.05.09 2.md");
    EXPECT_EQ(third.filename(), "prompt 2025-03-07 14.05.09 3.md");
    EXPECT_EQ(contents(first), "one");
    EXPECT_EQ(contents(second), "two");
    EXPECT_EQ(permissions(first), fs::perms::owner_read | fs::perms::owner_write);
    // A link planted under the next name is never written through.
    fs::create_symlink(folder.path() / "elsewhere", folder.path() / "prompt 2025-03-07 14.05.09 4.md");
    const fs::path fifth = AgentHandoff::writePromptFile(folder.path(), moment, "five");
    EXPECT_EQ(fifth.filename(), "prompt 2025-03-07 14.05.09 5.md");
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere"));

    EXPECT_EQ(AgentHandoff::scriptName(Handoff::Agent::codex, "3F2A9C11-0000"), "Tovrin Codex 3F2A9C.command");
    EXPECT_EQ(AgentHandoff::scriptName(Handoff::Agent::claude, "ABCDEF99"), "Tovrin Claude Code ABCDEF.command");
    EXPECT_FALSE(AgentHandoff::isUsableFolder(""));
    EXPECT_FALSE(AgentHandoff::isUsableFolder((folder.path() / "missing").string()));
    EXPECT_FALSE(AgentHandoff::isUsableFolder(first.string()));
    EXPECT_TRUE(AgentHandoff::isUsableFolder(folder.path().string()));
}

TEST(AgentHandoffFiles, theCopiedCommandNamesTheFileInEachShell) {
    TemporaryFolder folder;
    const fs::path prompt = folder.path() / "it's a \"prompt\" $HOME.md";
    std::ofstream(prompt) << "Do `this` and $(that)\nthen \"more\"\n";
    const std::string command = AgentHandoff::copiedCommand(Handoff::Agent::claude, prompt);
    EXPECT_EQ(command, "claude \"$(cat '" + folder.path().string() + "/it'\\''s a \"prompt\" $HOME.md')\"");
    const fs::path bin = fakeAgent(folder.path(), "claude");
    for (const char* shell : {"/bin/sh", "/bin/dash", "/bin/bash"}) {
        SCOPED_TRACE(shell);
        if (!fs::exists(shell)) GTEST_SKIP() << shell << " is not installed";
        ASSERT_EQ(runShell(shell, command, bin, folder.path() / "log"), 0);
        const std::string log = contents(folder.path() / "log");
        EXPECT_TRUE(log.ends_with("\n1\nDo `this` and $(that)\nthen \"more\"")) << log;
    }
}

class AgentLaunchTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    ManualMainQueue queue;
    HandoffController controller{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    fs::path work = folder.path() / "my project";
    fs::path bin = fakeAgent(folder.path(), "claude");
    std::vector<fs::path> scripts;
    HandoffContext context;

    void SetUp() override {
        fs::create_directories(work);
        fs::create_directories(folder.path() / "scratch");
        controller.scratchParent = folder.path() / "scratch";
        controller.openTerminal = [this](const fs::path& script) {
            scripts.push_back(script);
            ASSERT_EQ(runShell("/bin/sh", Handoff::shellQuoted(script.string()), bin, folder.path() / "log"), 0);
        };
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **Ship it** [0:10]\n");
    }
};

TEST_F(AgentLaunchTest, theAgentStartsInItsFolderWithThePromptFileAsItsOneArgument) {
    const fs::path recording = folder.path() / "recordings" / "r";
    fs::create_directories(recording);
    controller.launchAgent(Handoff::Agent::claude, work.string(), context, std::nullopt, recording);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(permissions(scripts[0]), fs::perms::owner_all);
    EXPECT_TRUE(scripts[0].filename().string().starts_with("Tovrin Claude Code "));
    EXPECT_TRUE(scripts[0].parent_path().filename().string().starts_with("tovrin-handoff-"));
    EXPECT_EQ(permissions(scripts[0].parent_path()), fs::perms::owner_all);

    std::vector<fs::path> prompts;
    for (const auto& entry : fs::directory_iterator(recording / "handoff")) prompts.push_back(entry.path());
    ASSERT_EQ(prompts.size(), 1u);
    const std::string prompt = contents(prompts[0]);
    EXPECT_EQ(prompt, Handoff::agentPrompt(context, std::nullopt, true));
    const std::string log = contents(folder.path() / "log");
    // The shell's command substitution drops the prompt's last line feed.
    EXPECT_EQ(log, work.string() + "\n1\n" + prompt.substr(0, prompt.size() - 1));
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Claude Code opened in my project", std::nullopt, false, false}));
}

// The script starts the command the engines found (through the login shell), not a bare name
// the terminal's own search path may miss or resolve elsewhere.
TEST_F(AgentLaunchTest, theScriptStartsTheCommandTheEnginesFound) {
    const fs::path elsewhere = folder.path() / "login path";
    fs::create_directories(elsewhere);
    const fs::path found = fakeAgent(elsewhere, "claude") / "claude";
    std::vector<Handoff::Agent> asked;
    std::function<void(std::optional<fs::path>)> answer;
    controller.findAgent = [&](Handoff::Agent agent, std::function<void(std::optional<fs::path>)> done) {
        asked.push_back(agent);
        answer = std::move(done);
    };
    controller.launchAgent(Handoff::Agent::claude, work.string(), context, std::nullopt, std::nullopt);
    EXPECT_TRUE(scripts.empty()) << "the script waits for the lookup";
    ASSERT_EQ(asked, std::vector<Handoff::Agent>{Handoff::Agent::claude});
    answer(found);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(contents(scripts[0]).find("\n" + Handoff::shellQuoted(found.string()) + " \"$(cat "), std::string::npos)
        << contents(scripts[0]);

    // Not found: the script names the command, as a terminal would look it up.
    controller.launchAgent(Handoff::Agent::claude, work.string(), context, std::nullopt, std::nullopt);
    answer(std::nullopt);
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(contents(scripts[1]).find("\nclaude \"$(cat "), std::string::npos) << contents(scripts[1]);
}

TEST_F(AgentLaunchTest, withoutARecordingFolderThePromptGoesToTheScratchFolder) {
    controller.launchAgent(Handoff::Agent::claude, work.string() + "/", context, std::nullopt, std::nullopt);
    ASSERT_EQ(scripts.size(), 1u);
    int prompts = 0;
    for (const auto& entry : fs::directory_iterator(scripts[0].parent_path()))
        if (entry.path().filename().string().starts_with("prompt ")) ++prompts;
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(controller.status()->text, "Claude Code opened in my project");
}

TEST_F(AgentLaunchTest, aFolderThatIsNoDirectoryAsksAndATerminalThatFailsIsReported) {
    std::vector<Handoff::Agent> asked;
    controller.askForFolder = [&](Handoff::Agent agent, auto chosen) {
        asked.push_back(agent);
        chosen(std::nullopt); // cancelled
    };
    std::ofstream(folder.path() / "a file") << "x";
    controller.launchAgent(Handoff::Agent::codex, (folder.path() / "a file").string(), context, std::nullopt, std::nullopt);
    controller.launchAgent(Handoff::Agent::codex, "", context, std::nullopt, std::nullopt);
    EXPECT_EQ(asked, (std::vector{Handoff::Agent::codex, Handoff::Agent::codex}));
    EXPECT_FALSE(controller.status());
    EXPECT_TRUE(scripts.empty());

    controller.openTerminal = [](const fs::path&) { throw std::system_error(ENOENT, std::generic_category(), "no terminal"); };
    controller.launchAgent(Handoff::Agent::codex, work.string(), context, std::nullopt, std::nullopt);
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Couldn\u2019t send it", std::nullopt, false, false}));
}

TEST_F(AgentLaunchTest, aFolderChosenInThePanelIsKeptAndTheAgentStartsThere) {
    std::vector<std::string> saved;
    controller.saveAgentFolder = [&](const std::string& chosen) { saved.push_back(chosen); };
    controller.askForFolder = [&](Handoff::Agent, auto chosen) { chosen(work.string()); };
    controller.launchAgent(Handoff::Agent::claude, "", context, std::nullopt, std::nullopt);
    EXPECT_EQ(saved, std::vector<std::string>{work.string()});
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(controller.status()->text, "Claude Code opened in my project");
}

TEST_F(AgentLaunchTest, copyingTheCommandWritesThePromptAndCopiesOneLine) {
    std::vector<std::string> copied;
    controller.copyText = [&](const std::string& text) { copied.push_back(text); };
    controller.copyAgentCommand(Handoff::Agent::codex, context, std::nullopt, std::nullopt);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_TRUE(copied[0].starts_with("codex \"$(cat '"));
    EXPECT_EQ(controller.status()->text, "Codex command copied");
}

} // namespace
} // namespace tovrin
