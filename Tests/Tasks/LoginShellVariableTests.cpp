#include "OrvelCore/Tasks/LoginShellVariable.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

class LoginShellVariableTest : public ::testing::Test {
protected:
    std::optional<std::string> read(const std::string& name) {
        std::optional<std::optional<std::string>> got;
        loginShellVariable(host, name, [&](std::optional<std::string> value) { got = value; });
        queue.runUntil([&] { return got.has_value(); });
        return *got;
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    EngineHost host{queue, {{"SHELL", "/bin/sh"}, {"HOME", folder.path().string()}}, folder.path(), folder.path(), {}};
};

TEST_F(LoginShellVariableTest, readsWhatTheLoginProfileSets) {
    std::ofstream(folder.path() / ".profile") << "export MY_TOKEN='tok en'\necho banner >&2\n";
    EXPECT_EQ(read("MY_TOKEN"), "tok en");
    EXPECT_EQ(read("NOT_SET_ANYWHERE"), std::nullopt);
}

TEST_F(LoginShellVariableTest, aNameThatIsNotAVariableNeverReachesAShell) {
    const auto marker = folder.path() / "ran";
    std::ofstream(folder.path() / ".profile") << "touch " << marker.string() << "\n";
    for (const char* name : {"", "A B", "$HOME", "a;b", "x`id`"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name), std::nullopt);
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(loginShellVariableArguments("X", "/bin/sh").back(), "X");
}

// Each shell names its arguments in its own way (fish has no $1) and reads its own login
// profile; the value a user sets there is the one found.
TEST(LoginShellVariableShells, readsWhatEachShellsOwnProfileSets) {
    struct Case {
        const char* shell;
        const char* profile;
        const char* line;
    };
    const Case cases[] = {
        {"/bin/sh", ".profile", "export MY_TOKEN='tok en'\n"},
        {"/bin/bash", ".bash_profile", "export MY_TOKEN='tok en'\n"},
        {"/usr/bin/fish", ".config/fish/config.fish", "set -gx MY_TOKEN 'tok en'\n"},
    };
    std::string missing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        if (!std::filesystem::exists(c.shell)) {
            missing += std::string(missing.empty() ? "" : ", ") + c.shell;
            continue;
        }
        TemporaryFolder home;
        std::filesystem::create_directories((home.path() / c.profile).parent_path());
        std::ofstream(home.path() / c.profile) << c.line;
        ManualMainQueue queue;
        EngineHost host{queue, {{"SHELL", c.shell}, {"HOME", home.path().string()}}, home.path(), home.path(), {}};
        std::optional<std::optional<std::string>> got;
        loginShellVariable(host, "MY_TOKEN", [&](std::optional<std::string> value) { got = value; });
        queue.runUntil([&] { return got.has_value(); });
        EXPECT_EQ(*got, "tok en");
        EXPECT_EQ(loginShellVariableArguments("MY_TOKEN", c.shell).back(), "MY_TOKEN");
    }
    if (!missing.empty()) GTEST_SKIP() << "not installed, so not tried: " << missing;
}

// A shell whose configuration lives under a config folder of the user's own choosing, as
// the session's XDG_CONFIG_HOME names it, reads it there.
TEST(LoginShellVariableShells, fishReadsItsConfigurationFromTheSessionsConfigFolder) {
    if (!std::filesystem::exists("/usr/bin/fish")) GTEST_SKIP() << "fish is not installed: scripts/install-deps installs it";
    TemporaryFolder folder;
    const auto home = folder / "home";
    const auto config = folder / "dotfiles";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(config / "fish");
    std::ofstream(config / "fish" / "config.fish") << "set -gx MY_TOKEN 'tok en'\n";
    ManualMainQueue queue;
    EngineHost host{queue,
                    {{"SHELL", "/usr/bin/fish"}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", config.string()}},
                    home, home, {}};
    std::optional<std::optional<std::string>> got;
    loginShellVariable(host, "MY_TOKEN", [&](std::optional<std::string> value) { got = value; });
    queue.runUntil([&] { return got.has_value(); });
    EXPECT_EQ(*got, "tok en");
}

TEST(LoginShell, takesAnAbsoluteSHELLElseTheAccountsShellElseBinSh) {
    const passwd* account = getpwuid(getuid());
    const std::string accountShell = account && account->pw_shell && account->pw_shell[0] == '/' ? account->pw_shell : "/bin/sh";
    EXPECT_EQ(CLIProcess::loginShell({{"SHELL", "/usr/bin/fish"}}), "/usr/bin/fish");
    EXPECT_EQ(CLIProcess::loginShell({{"SHELL", "zsh"}}), accountShell);
    EXPECT_EQ(CLIProcess::loginShell({{"SHELL", ""}}), accountShell);
    EXPECT_EQ(CLIProcess::loginShell({}), accountShell);
}

} // namespace
} // namespace tovrin
