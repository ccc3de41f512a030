// The `tovrin` executable itself, started as a separate process with its home folder and
// XDG folders in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/SingleInstance.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

constexpr const char* alreadyRunning = "Tovrin is already running. Quit it from the menu bar first.\n";
constexpr const char* noShell = "the application shell is not part of this build";

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class Program : public testing::Test {
protected:
    Program()
        : environment(ChildProcess::homeIn(folder.path())) {}

    ChildProcess::Result run(const std::vector<std::string>& arguments) const {
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment);
    }
    std::filesystem::path home() const { return folder / "home"; }
    std::filesystem::path applicationSupport() const { return home() / ".local/share/tovrin"; }
    std::filesystem::path logs() const { return home() / ".local/state/tovrin/logs"; }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
};

TEST_F(Program, aBuildWithoutAVersionSaysDev) {
    const auto result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "dev\n");
    EXPECT_EQ(result.error, "");
}

TEST_F(Program, rejectsAValueOutsideItsList) {
    const auto result = run({"run", "--inject-mode", "Paste"});
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_NE(result.error.find("expected one of: paste, type-unicode"), std::string::npos) << result.error;
}

TEST_F(Program, runSaysPlainlyThatTheApplicationShellIsMissing) {
    const auto result = run({"-AppleLanguages", "(es)", "--skip-doctor"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.error.find(noShell), std::string::npos) << result.error;
    EXPECT_TRUE(std::filesystem::exists(applicationSupport() / "tovrin.lock")) << "it claimed the single instance";
}

TEST_F(Program, aSecondProcessCannotClaimTheSingleInstance) {
    auto first = std::make_unique<SingleInstance>(applicationSupport());
    ASSERT_TRUE(first->claim());
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"run"}}) {
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.error, alreadyRunning);
    }
    first.reset();
    const auto afterwards = run({"run"});
    EXPECT_EQ(afterwards.exitCode, 1);
    EXPECT_NE(afterwards.error.find(noShell), std::string::npos) << afterwards.error;
}

TEST_F(Program, aLinkOnTheCommandLineReachesTheRunningInstance) {
    ManualMainQueue queue;
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    std::vector<std::string> received;
    running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });

    const auto result = run({"tovrin://record/start"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    queue.runUntil([&] { return !received.empty(); });
    EXPECT_EQ(received, std::vector<std::string>{"tovrin://record/start"});
}

TEST_F(Program, aLinkWithNothingRunningStartsTheApplication) {
    const auto result = run({"tovrin://record/start"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.error.find(noShell), std::string::npos) << result.error;
}

TEST_F(Program, theDesktopLaunchOfABuildFolderProgramIsACommand) {
    const auto result = run({"--desktop-launch"});
    EXPECT_EQ(result.exitCode, 64) << "no installed tree, so the parser sees an unknown option";
    EXPECT_FALSE(std::filesystem::exists(logs()));
}

// A copy of the executable in an installed tree: "<prefix>/bin/tovrin" beside "<prefix>/share/tovrin/".
class InstalledProgram : public Program {
protected:
    static void SetUpTestSuite() {
        tree = new TemporaryFolder;
        std::filesystem::create_directories(*tree / "prefix/bin");
        std::filesystem::create_directories(*tree / "prefix/share/tovrin");
        std::filesystem::copy_file(TOVRIN_EXECUTABLE, *tree / "prefix/bin/tovrin");
        std::filesystem::create_directories(*tree / "links");
        std::filesystem::create_symlink(*tree / "prefix/bin/tovrin", *tree / "links/tovrin");
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }

    ChildProcess::Result runInstalled(const std::vector<std::string>& arguments) const {
        return ChildProcess::run(*tree / "prefix/bin/tovrin", arguments, environment);
    }

    static TemporaryFolder* tree;
};

TemporaryFolder* InstalledProgram::tree = nullptr;

TEST_F(InstalledProgram, reportsTheBuildVersion) {
    EXPECT_EQ(runInstalled({"--version"}).output, std::string(TOVRIN_INSTALLED_VERSION) + "\n");
    const auto linked = ChildProcess::run(*tree / "links/tovrin", {"--version"}, environment);
    EXPECT_EQ(linked.exitCode, 0);
    EXPECT_EQ(linked.output, std::string(TOVRIN_INSTALLED_VERSION) + "\n") << "started through a link";
}

TEST_F(InstalledProgram, theApplicationRoadWritesToOwnerOnlyLogFiles) {
    const auto result = runInstalled({"--desktop-launch", "--login"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "") << "everything goes to the logs";
    EXPECT_EQ(result.error, "");

    const auto errors = readFile(logs() / "tovrin.err.log");
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->rfind("Tovrin " + std::string(TOVRIN_INSTALLED_VERSION) + " starting\n", 0), 0u) << *errors;
    EXPECT_NE(errors->find(noShell), std::string::npos) << "the fixed arguments reached run";
    EXPECT_EQ(modeOf(logs() / "tovrin.err.log"), 0600u);
    EXPECT_EQ(modeOf(logs() / "tovrin.out.log"), 0600u);

    runInstalled({"--desktop-launch"});
    const auto appended = readFile(logs() / "tovrin.err.log");
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->rfind(*errors, 0), 0u) << "a later run appends";
}

TEST_F(InstalledProgram, aSecondApplicationLeavesQuietly) {
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    const auto result = runInstalled({"--desktop-launch"});
    EXPECT_EQ(result.exitCode, 0);
    const auto errors = readFile(logs() / "tovrin.err.log");
    ASSERT_TRUE(errors);
    EXPECT_NE(errors->find("another Tovrin is running; exiting\n"), std::string::npos) << *errors;
}

TEST_F(InstalledProgram, aDesktopLaunchHandsItsLinkToTheRunningInstance) {
    ManualMainQueue queue;
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    std::vector<std::string> received;
    running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });

    const auto result = runInstalled({"--desktop-launch", "orvel-codex://record/toggle"});
    EXPECT_EQ(result.exitCode, 0);
    queue.runUntil([&] { return !received.empty(); });
    EXPECT_EQ(received, std::vector<std::string>{"orvel-codex://record/toggle"});
    EXPECT_FALSE(std::filesystem::exists(logs() / "tovrin.err.log")) << "the launch ended before preparing";
}

TEST_F(InstalledProgram, theApplicationMovesTheFormerProductsFolders) {
    std::filesystem::create_directories(home() / ".config/orvel");
    std::ofstream(home() / ".config/orvel/settings.json") << "{}\n";

    runInstalled({"--desktop-launch"});

    EXPECT_EQ(readFile(home() / ".config/tovrin/settings.json"), "{}\n");
    EXPECT_FALSE(std::filesystem::exists(home() / ".config/orvel"));
    const auto errors = readFile(logs() / "tovrin.err.log");
    ASSERT_TRUE(errors);
    EXPECT_NE(errors->find("migration: moved "), std::string::npos) << *errors;
}

TEST_F(InstalledProgram, otherArgumentsTakeTheTerminalRoad) {
    const auto result = runInstalled({"--desktop-launch", "--skip-doctor"});
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_FALSE(std::filesystem::exists(logs()));
}

} // namespace
} // namespace tovrin
