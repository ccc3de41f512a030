// The real claude and codex command-line agents, when they are installed (scripts/install-deps
// installs them with TOVRIN_INSTALL_AGENTS=1): their version and sign-in probes, and the
// app-server's answer to our initialize request. Nothing here signs in or sends a prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Engines/CodexAppServerProtocol.hpp"
#include "OrvelCore/Engines/PipedProcess.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"
#include "Support/ManualMainQueue.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RealEngineToolsTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    EngineHost host = EngineHost::current(queue);
    AccountStore account{{.preview = true, .serviceBase = ""}};

    // codex refuses to run with a CODEX_HOME that does not exist; a user who has run it once
    // has the folder.
    void SetUp() override { std::filesystem::create_directories(host.home / ".codex"); }

    // Turns the queue with its virtual clock following real time, so the tools' own time-outs
    // (6 s for the login shell, 15 s for a probe) hold; gives up after `limit`.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto last = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(10ms);
            const auto now = std::chrono::steady_clock::now();
            queue.advanceBy(now - last);
            last = now;
        }
        return true;
    }

    std::optional<EngineStatus> load(SummaryEngine engine) {
        std::optional<EngineStatus> status;
        EngineStatus::load(host, account, true, engine, [&](EngineStatus loaded) { status = loaded; });
        if (!pumpUntil([&] { return status.has_value(); })) ADD_FAILURE() << "the probes never finished";
        return status;
    }
};

TEST_F(RealEngineToolsTest, codex_reports_its_version_and_sign_in_state) {
    const auto status = load(SummaryEngine::codex);
    ASSERT_TRUE(status.has_value());
    if (!status->executable) GTEST_SKIP() << "codex is not installed (TOVRIN_INSTALL_AGENTS=1 scripts/install-deps)";
    ASSERT_TRUE(status->version.has_value()) << "no version in codex --version";
    EXPECT_NE(status->account, EngineStatus::Account::unknown) << "codex login status gave no clear answer";
}

TEST_F(RealEngineToolsTest, claude_reports_its_version_and_sign_in_state) {
    const auto status = load(SummaryEngine::claude);
    ASSERT_TRUE(status.has_value());
    if (!status->executable) GTEST_SKIP() << "claude is not installed (TOVRIN_INSTALL_AGENTS=1 scripts/install-deps)";
    ASSERT_TRUE(status->version.has_value()) << "no version in claude --version";
    EXPECT_NE(status->account, EngineStatus::Account::unknown) << "claude auth status gave no JSON answer";
}

TEST_F(RealEngineToolsTest, codex_app_server_answers_our_initialize_request) {
    std::optional<std::optional<std::filesystem::path>> found;
    EngineStatus::findExecutable(host, "codex", true, [&](auto executable) { found = executable; });
    ASSERT_TRUE(pumpUntil([&] { return found.has_value(); }));
    if (!*found) GTEST_SKIP() << "codex is not installed (TOVRIN_INSTALL_AGENTS=1 scripts/install-deps)";

    ScratchFolder folder(host.scratchParent, "tovrin-e2e-");
    std::vector<std::string> arguments{"app-server"};
    for (const char* feature : {"hooks", "plugins", "apps", "memories", "browser_use", "computer_use", "in_app_browser",
                                "multi_agent", "goals", "skill_search"}) {
        arguments.emplace_back("--disable");
        arguments.emplace_back(feature);
    }
    CodexAppServerProtocol proto;
    proto.prompt = "unused";
    proto.directory = folder.path().string();
    std::mutex lock;
    std::string pending;
    std::optional<std::vector<CodexAppServerProtocol::Event>> answer;
    auto child = PipedProcess::start(
        {**found, arguments, folder.path(),
         EngineStatus::environment(host, **found, folder.path(), SummaryEngine::codex)},
        [&](std::string_view chunk) {
            std::lock_guard guard(lock);
            pending.append(chunk);
            for (std::size_t end; !answer && (end = pending.find('\n')) != std::string::npos;
                 pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                if (line.find("\"id\":1") != std::string::npos) answer = proto.handle(line);
            }
        },
        [](int) {});
    for (const auto& message : proto.start())
        child->write(message + "\n");
    const bool answered = pumpUntil(
        [&] {
            std::lock_guard guard(lock);
            return answer.has_value() || !child->isRunning();
        },
        30s);
    child->closeInput();
    child->terminateThenKill(queue);
    ASSERT_TRUE(answered) << "codex app-server did not answer within 30 s";
    std::lock_guard guard(lock);
    ASSERT_TRUE(answer.has_value()) << "codex app-server ended without answering";
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->front().kind, CodexAppServerProtocol::Event::Kind::send)
        << "the initialize request was refused: " << answer->front().text;
    pumpUntil([&] { return !child->isRunning(); }, 5s);
}

} // namespace
} // namespace tovrin
