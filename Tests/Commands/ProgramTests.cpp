// The `tovrin` executable itself, started as a separate process with its home folder and
// XDG folders in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/SingleInstance.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "orvel/RunCommand.hpp"

namespace tovrin {
namespace {

const std::string alreadyRunning = std::string(RunCommand::alreadyRunning) + "\n";
constexpr const char* banner = " · ^C to quit";

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class Program : public testing::Test {
protected:
    Program()
        : environment(ChildProcess::homeIn(folder.path())) {
        // The application runs without a screen of its own and never reaches the real model hub.
        environment["QT_QPA_PLATFORM"] = "offscreen";
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
    }

    ChildProcess::Result run(const std::vector<std::string>& arguments) const {
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment);
    }
    std::filesystem::path home() const { return folder / "home"; }
    std::filesystem::path applicationSupport() const { return home() / ".local/share/tovrin"; }
    std::filesystem::path logs() const { return home() / ".local/state/tovrin/logs"; }

    // Waits until the application's error log holds `text` after its first `from` bytes.
    bool waitForLog(const std::string& text, std::size_t from = 0) const {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const auto errors = readFile(logs() / "tovrin.err.log");
            if (errors && errors->size() > from && errors->find(text, from) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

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

TEST_F(Program, secretsQuotedInAnErrorAreRedactedOnStandardError) {
    const std::string bearer = "Bearer sk9Qw2Lm7Xv4Tz8Rp1";
    const std::string token = "tovrin_Zk3Jf8Wq2Lx9Vb4N";
    const std::string password = "password=Hx7Pq2Mz9";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"arguments the parser did not expect", {"run", bearer, token, password}},
        {"a command's failure that names its input",
         {"speakers", (folder / (bearer + " " + token + " " + password)).string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run(c.arguments);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.error.find("Error: "), std::string::npos) << result.error;
        for (const std::string secret : {"sk9Qw2Lm7Xv4Tz8Rp1", "Zk3Jf8Wq2Lx9Vb4N", "Hx7Pq2Mz9"})
            EXPECT_EQ(result.error.find(secret), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("Bearer <redacted>"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("tovrin_<redacted>"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("password=<redacted>"), std::string::npos) << result.error;
    }
}

TEST_F(Program, runStartsTheDaemonOnceItHoldsTheSingleInstance) {
    // An unknown --model is a permanent start-up failure: the daemon stops before it makes anything.
    const auto result = run({"-AppleLanguages", "(es)", "--skip-doctor", "--model", "nope"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.error.find("unknown model: nope"), std::string::npos) << result.error;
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
    const auto afterwards = run({"run", "--skip-doctor", "--model", "nope"});
    EXPECT_EQ(afterwards.exitCode, 0);
    EXPECT_NE(afterwards.error.find("unknown model: nope"), std::string::npos) << afterwards.error;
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

// A link that names nothing is refused where it was opened, and never reaches the program.
TEST_F(Program, aLinkThatNamesNothingIsRefusedAloud) {
    ManualMainQueue queue;
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    std::vector<std::string> received;
    running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });
    for (const char* url : {"tovrin://nonsense", "tovrin://record/bogus", "orvel-codex://record/start/now"}) {
        SCOPED_TRACE(url);
        const auto result = run({url});
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_NE(result.error.find("Tovrin has no link " + std::string(url) + ". It opens tovrin://record/start"),
                  std::string::npos)
            << result.error;
    }
    // A link with a literal space is handed over whole.
    RecordingInfo standup;
    standup.id = "Team Standup";
    std::filesystem::create_directories(home() / "Videos/Tovrin/Team Standup");
    RecordingLibrary{home() / "Videos/Tovrin"}.save(standup);
    const auto spaced = run({"tovrin://recordings/open?id=Team Standup"});
    EXPECT_EQ(spaced.exitCode, 0) << spaced.error;
    queue.runUntil([&] { return !received.empty(); });
    EXPECT_EQ(received, std::vector<std::string>{"tovrin://recordings/open?id=Team Standup"});
}

// A link to a recording the library does not list is refused where it was typed, with the
// reason, rather than handed to the program, which would open nothing.
TEST_F(Program, aLinkToARecordingTheLibraryDoesNotListIsRefusedAloud) {
    ManualMainQueue queue;
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    std::vector<std::string> received;
    running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });
    for (const char* url : {"tovrin://recordings/open?id=nope", "tovrin://recordings/open?id=..%2Fnope&t=3"}) {
        SCOPED_TRACE(url);
        const auto result = run({url});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.error.find("Tovrin can’t open this link: the library lists no such recording."),
                  std::string::npos)
            << result.error;
    }
    // A team recording is looked for by the program, which has the team's list.
    const auto team = run({"tovrin://recordings/open?id=nope&team=1"});
    EXPECT_EQ(team.exitCode, 0) << team.error;
    queue.runUntil([&] { return !received.empty(); });
    EXPECT_EQ(received, std::vector<std::string>{"tovrin://recordings/open?id=nope&team=1"});
}

// The command line as a person types it, mistakes and all.
TEST_F(Program, typosAndHelpRequestsAreAnsweredPlainly) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* output;
        const char* error;
    };
    const Case cases[] = {
        {{"recrod"}, 64, "", "Error: unknown command 'recrod'. Did you mean 'record'?"},
        {{"--versoin"}, 64, "", "Error: unknown option '--versoin'. Did you mean '--version'?"},
        {{"help", "nosuch"}, 64, "", "Error: unknown command 'nosuch'."},
        {{"help", "models", "lst"}, 64, "", "Error: unknown command 'lst'. Did you mean 'list'?"},
        {{"help", "team", "list", "extra"}, 64, "", "Error: unknown command 'extra'.\n"},
        {{"models", "lst"}, 64, "", "Error: unknown command 'lst'. Did you mean 'list'?"},
        {{"recordings", "transcrib", "x"}, 64, "", "Error: unknown command 'transcrib'. Did you mean 'transcribe'?"},
        {{"team", "memebrs"}, 64, "", "Error: unknown command 'memebrs'. Did you mean 'members'?"},
        {{"team", "lsit"}, 64, "", "Error: unknown command 'lsit'. Did you mean 'list'?"},
        {{"team", "frobnicate"}, 64, "", "Error: unknown command 'frobnicate'.\n"},
        {{"notes", "--engin", "codex", "transcript.md"}, 64, "", "Error: unknown option '--engin'. Did you mean '--engine'?"},
        {{"team", "setup", "--endpont", "https://example.test", "--bucket", "b"},
         64,
         "",
         "Error: unknown option '--endpont'. Did you mean '--endpoint'?"},
        {{"record", "--seconds", "0"}, 64, "", "--seconds: invalid value '0': expected a number of seconds above 0"},
        {{"record", "--seconds", "-2"}, 64, "", "invalid value '-2': expected a number of seconds above 0"},
        {{"models"}, 0, "Usage: tovrin models", ""},
        {{"team"}, 0, "Usage: tovrin team", ""},
        {{"models", "--help"}, 0, "Download a transcription model", ""},
        {{"help", "run"}, 0, "right-control (right Ctrl, the default)", ""},
        {{"help", "models", "list"}, 0, "Usage: tovrin models list", ""},
        {{"help", "run"}, 0, "hal (the default) opens a record stream at each start", ""},
        {{"recordings", "transcribe", "--help"}, 0, "Defaults to a downloaded model (the recommended one first)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.error;
        EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        if (c.exitCode != 0) {
            EXPECT_EQ(result.error.find("Usage: tovrin run"), std::string::npos) << result.error;
        }
    }
    // Every command of a group says what it does: its name is followed by a description.
    for (const char* group : {"models", "team"}) {
        const auto help = run({group}).output;
        std::istringstream lines(help.substr(help.find("Subcommands:") + 12));
        for (std::string line; std::getline(lines, line);) {
            const auto name = line.find_first_not_of(' ');
            if (name == std::string::npos) continue;
            const auto gap = line.find(' ', name);
            EXPECT_TRUE(gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos)
                << group << ": " << line;
        }
    }
}

TEST_F(Program, aLinkTooLongForTheHandOffIsReportedAsSuch) {
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    const std::string url = "tovrin://record/start?note=" + std::string(SingleInstance::longestURL, 'a');
    const auto result = run({url});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.error.find("The link is too long"), std::string::npos) << result.error.substr(0, 300);
    EXPECT_EQ(result.error.find("already running"), std::string::npos) << result.error.substr(0, 300);
}

TEST_F(Program, aLinkWaitsForAnInstanceThatIsStillStarting) {
    ManualMainQueue queue;
    SingleInstance running(applicationSupport());
    ASSERT_TRUE(running.claim());
    // The instance holds the lock but listens for links only at the end of its start-up.
    BackgroundProcess second(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, folder.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::vector<std::string> received;
    running.receiveURLs(queue, [&](std::string url) { received.push_back(std::move(url)); });
    EXPECT_EQ(second.wait(), 0) << second.error();
    queue.runUntil([&] { return !received.empty(); });
    EXPECT_EQ(received, std::vector<std::string>{"tovrin://record/start"});
    EXPECT_EQ(second.error().find("already running"), std::string::npos) << second.error();
}

TEST_F(Program, aLinkWithNothingRunningStartsTheApplication) {
    if (!std::getenv("DISPLAY") || !std::getenv("TOVRIN_TEST_PULSE"))
        GTEST_SKIP() << "the start-up checks need the X server and sound server of scripts/test-env";
    environment.erase("QT_QPA_PLATFORM");
    BackgroundProcess application(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, folder.path());
    EXPECT_TRUE(application.waitForError("recording: start from URL")) << application.error();
    application.signal(SIGTERM);
    EXPECT_EQ(application.wait(), 0) << application.error();
}

TEST_F(Program, keysOfALaterVersionSurviveTheSaveAtStartUp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the application needs the X server of scripts/test-env";
    const Json laterKeys = json::parse(R"({"laterSwitch": true, "laterList": [1, "two"]})");
    Json document = Json::object();
    const Json defaults = Settings{}.toJson();
    for (const auto& [name, value] : defaults.items()) {
        if (value.is_object()) document[name] = laterKeys;
    }
    const auto file = home() / ".config/tovrin/settings.json";
    std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, document.dump());
    {
        BackgroundProcess application(TOVRIN_EXECUTABLE, {"run", "--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(application.waitForError(banner)) << application.error();
        application.signal(SIGTERM);
        EXPECT_EQ(application.wait(), 0) << application.error();
    }
    const auto saved = readFile(file);
    ASSERT_TRUE(saved);
    const Json written = json::parse(*saved);
    EXPECT_TRUE(written["recording"].contains("microphoneMigration")) << "the start-up saved the file: " << *saved;
    for (const auto& [name, value] : document.items()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(written[name]["laterSwitch"], true);
        EXPECT_EQ(written[name]["laterList"], laterKeys["laterList"]);
    }
}

TEST_F(Program, theSocketFileGoesWhenTheApplicationQuits) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the application needs the X server of scripts/test-env";
    {
        BackgroundProcess application(TOVRIN_EXECUTABLE, {"run", "--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(application.waitForError(banner)) << application.error();
        EXPECT_TRUE(std::filesystem::exists(applicationSupport() / SingleInstance::socketFileName));
        application.signal(SIGTERM);
        EXPECT_EQ(application.wait(), 0) << application.error();
    }
    EXPECT_FALSE(std::filesystem::exists(applicationSupport() / SingleInstance::socketFileName));
    EXPECT_TRUE(std::filesystem::exists(applicationSupport() / SingleInstance::lockFileName));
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
    {
        BackgroundProcess application(*tree / "prefix/bin/tovrin", {"--desktop-launch", "--login"}, environment,
                                      folder.path());
        ASSERT_TRUE(waitForLog(banner)) << "the fixed arguments reached run";
        application.signal(SIGTERM);
        EXPECT_EQ(application.wait(), 0);
        EXPECT_EQ(application.output(), "") << "everything goes to the logs";
        EXPECT_EQ(application.error(), "");
    }
    const auto errors = readFile(logs() / "tovrin.err.log");
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->rfind("Tovrin " + std::string(TOVRIN_INSTALLED_VERSION) + " starting\n", 0), 0u) << *errors;
    EXPECT_EQ(errors->find("startup checks"), std::string::npos) << "the application road skips the checks";
    EXPECT_NE(errors->find("updates off: no TOVRIN_UPDATE_FEED"), std::string::npos) << *errors;
    EXPECT_EQ(modeOf(logs() / "tovrin.err.log"), 0600u);
    EXPECT_EQ(modeOf(logs() / "tovrin.out.log"), 0600u);

    {
        BackgroundProcess application(*tree / "prefix/bin/tovrin", {"--desktop-launch"}, environment, folder.path());
        EXPECT_TRUE(waitForLog(banner, errors->size()));
        application.signal(SIGTERM);
        EXPECT_EQ(application.wait(), 0);
    }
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
    std::ofstream(home() / ".config/orvel/settings.json") << R"({"dock": {"show": false}})"
                                                          << "\n";

    BackgroundProcess application(*tree / "prefix/bin/tovrin", {"--desktop-launch"}, environment, folder.path());
    EXPECT_TRUE(waitForLog(banner));
    application.signal(SIGTERM);
    EXPECT_EQ(application.wait(), 0);

    // The moved file is the one in force (the daemon's first launch writes its microphone move into it).
    const auto moved = readFile(home() / ".config/tovrin/settings.json");
    ASSERT_TRUE(moved);
    EXPECT_FALSE(Settings::decode(*moved).dock.show) << *moved;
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
