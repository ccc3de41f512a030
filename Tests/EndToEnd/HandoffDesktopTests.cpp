// Hand-offs on the real desktop: a command-line agent started in a real terminal on the prompt
// file, and the notes copied for an e-mail as another program reads them off the X clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "EndToEnd/DictationDesktop.hpp"
#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "OrvelCore/HandoffActions/HandoffWiring.hpp"
#include "OrvelUI/Handoff/HandoffPasteboard.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

HandoffContext weeklySync() {
    HandoffContext context;
    context.id = "r1";
    context.title = "Weekly sync";
    context.document = SummaryDocument::parse("# Weekly sync\n\nWe agreed on the \"launch\" date.\n\n## Tasks\n"
                                              "- **Ship the export** [0:42]\n- **Write the release note**\n");
    return context;
}

// Waits in real time for a file that another process writes; the terminal and the agent run
// on their own.
bool waitForFile(const std::filesystem::path& file, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(HandoffDesktop, aClaudeCodeHandOffStartsTheTerminalOnThePromptInTheAgentFolder) {
    if (const auto missing = DictationDesktop::missing()) GTEST_SKIP() << *missing;
    if (!findProgram("xterm")) GTEST_SKIP() << "no xterm: scripts/install-deps installs it";
    TemporaryFolder folder;
    // A fake agent where the engines look first (~/.local/bin) but not on the search path: it
    // notes how many arguments it got, where it ran, and its one argument, then ends, and the
    // terminal with it.
    const auto home = folder / "home";
    const auto bin = home / ".local" / "bin";
    const auto log = folder / "claude.log";
    std::filesystem::create_directories(bin);
    writeFileAtomically(bin / "claude",
                        "#!/bin/sh\n"
                        "printf '%s' \"$1\" > '" + log.string() + ".argument'\n"
                        "{ echo \"$#\"; pwd; } > '" + log.string() + ".partial'\n"
                        "mv '" + log.string() + ".partial' '" + log.string() + "'\n",
                        0700);
    ScopedEnvironment environment({{"TERMINAL", "xterm"}, {"SHELL", "/bin/sh"}});

    // The agent folder has a quote and a space in its name; the recording folder keeps the prompt.
    const auto agentFolder = folder / "it's a project";
    const auto recordingFolder = folder / "recordings" / "r1";
    std::filesystem::create_directories(agentFolder);
    std::filesystem::create_directories(recordingFolder);
    ManualMainQueue queue;
    // The hand-off wired as the application wires it: the engines' lookup finds the agent, the
    // user's terminal runs the script through the login shell.
    CLIProcess::Environment appEnvironment = CLIProcess::processEnvironment();
    appEnvironment["HOME"] = home.string();
    EngineHost host{queue, appEnvironment, home, folder.path(), [&](const std::filesystem::path& script) {
                        openInTerminal(script, host.environment);
                    }};
    SettingsStore settings(folder / "settings.json");
    MemoryKeychain keychain;
    HandoffController controller(queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; });
    HandoffWiring::connect(controller, settings, host, keychain);
    controller.agentFolder = [&] { return agentFolder.string(); };

    controller.perform(HandoffAction::of(HandoffAction::Kind::claudeCode), weeklySync(), std::nullopt, recordingFolder);
    queue.runUntil([&] { return controller.status() && !controller.status()->working; });
    ASSERT_TRUE(controller.status());
    EXPECT_EQ(controller.status()->text, "Claude Code opened in it's a project");
    ASSERT_TRUE(waitForFile(log, 30s)) << "the terminal never ran the agent";

    const auto noted = readFile(log);
    ASSERT_TRUE(noted);
    EXPECT_EQ(*noted, "1\n" + std::filesystem::canonical(agentFolder).string() + "\n");
    std::vector<std::filesystem::path> prompts;
    for (const auto& entry : std::filesystem::directory_iterator(recordingFolder / "handoff")) prompts.push_back(entry.path());
    ASSERT_EQ(prompts.size(), 1u);
    const auto prompt = readFile(prompts[0]);
    const auto argument = readFile(log.string() + ".argument");
    ASSERT_TRUE(prompt && argument);
    // The shell's command substitution drops the file's final line breaks, and nothing else.
    std::string expected = *prompt;
    while (expected.ends_with('\n')) expected.pop_back();
    EXPECT_EQ(*argument, expected);
    EXPECT_NE(argument->find("Ship the export"), std::string::npos);
}

TEST(HandoffDesktop, copyForEmailReachesOtherProgramsAsHtmlRtfAndPlainText) {
    if (const auto missing = DictationDesktop::missing()) GTEST_SKIP() << *missing;
    if (!findProgram("xclip")) GTEST_SKIP() << "no xclip: scripts/install-deps installs it";
    DictationDesktop::ensureApplication();
    QtMainQueue queue;
    QtPasteboard pasteboard;
    HandoffController controller(queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; });
    controller.copyEmailTexts = [&](const Handoff::Email& email) { Handoff::copyEmailText(pasteboard, email.text, email.html); };
    const HandoffContext context = weeklySync();
    const Handoff::Email email = Handoff::email(context, std::nullopt);

    controller.perform(HandoffAction::of(HandoffAction::Kind::copyEmail), context, std::nullopt);
    EXPECT_EQ(controller.status()->text, "Copied for email");

    const auto read = [](const char* type) {
        return DictationDesktop::runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o", "-t", type});
    };
    const auto plain = read("text/plain");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, email.text);
    const auto html = read("text/html");
    EXPECT_EQ(html.exitCode, 0);
    EXPECT_EQ(html.output, email.html);
    EXPECT_NE(html.output.find("Ship the export"), std::string::npos);
    const auto rtf = read("text/rtf");
    EXPECT_EQ(rtf.exitCode, 0);
    EXPECT_EQ(rtf.output.rfind("{\\rtf1", 0), 0u) << rtf.output.substr(0, 60);
    EXPECT_NE(rtf.output.find("Ship the export"), std::string::npos);
}

} // namespace
} // namespace tovrin
