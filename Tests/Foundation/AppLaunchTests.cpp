#include "OrvelCore/Foundation/AppLaunch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "Support/FileMode.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Arguments = std::vector<std::string>;

TEST(AppLaunch, readsTheArgumentsOfADesktopLaunch) {
    struct Case {
        const char* name;
        Arguments arguments;
        bool isDesktopLaunch;
        bool atLogin;
        std::optional<std::string> url;
        bool launcherAction = false;
    };
    const Case cases[] = {
        {"a launcher action",
         {"--desktop-launch", "--launcher-action", "tovrin://record/audio"},
         true,
         false,
         "tovrin://record/audio",
         true},
        {"desktop entry", {"--desktop-launch"}, true, false, std::nullopt},
        {"autostart entry", {"--desktop-launch", "--login"}, true, true, std::nullopt},
        {"opened link", {"--desktop-launch", "tovrin://record/start"}, true, false, "tovrin://record/start"},
        {"former scheme", {"--desktop-launch", "orvel-codex://recordings"}, true, false, "orvel-codex://recordings"},
        {"sign-in redirect",
         {"--desktop-launch", "tovrin-auth://callback?code=1"},
         true,
         false,
         "tovrin-auth://callback?code=1"},
        {"no arguments", {}, false, false, std::nullopt},
        {"a command", {"run", "--skip-doctor"}, false, false, std::nullopt},
        {"marker not first", {"--login", "--desktop-launch"}, false, false, std::nullopt},
        {"another argument", {"--desktop-launch", "--skip-doctor"}, false, false, std::nullopt},
        {"a foreign link", {"--desktop-launch", "https://example.com"}, false, false, std::nullopt},
        {"two links",
         {"--desktop-launch", "tovrin://record/start", "tovrin://record/stop"},
         false,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto launch = AppLaunch::desktopLaunchArguments(c.arguments);
        ASSERT_EQ(launch.has_value(), c.isDesktopLaunch);
        if (!launch) continue;
        EXPECT_EQ(launch->atLogin, c.atLogin);
        EXPECT_EQ(launch->url, c.url);
        EXPECT_EQ(launch->launcherAction, c.launcherAction);
    }
}

// Only a launcher action's URL reaches the running instance marked as the user's own; a link,
// whatever it holds, arrives as itself and is never taken for one.
TEST(AppLaunch, marksOnlyALauncherActionsHandOff) {
    const auto handed = [](Arguments arguments) {
        return AppLaunch::handOffRequest(*AppLaunch::desktopLaunchArguments(arguments));
    };
    const std::string chosen = handed({"--desktop-launch", "--launcher-action", "tovrin://record/audio"});
    EXPECT_EQ(AppLaunch::launcherActionURL(chosen), "tovrin://record/audio");
    for (const char* link : {"tovrin://record/audio", "tovrin://record/audio?launcher-action%20x",
                             "tovrin://launcher-action%20tovrin://record/audio"}) {
        SCOPED_TRACE(link);
        const std::string request = handed({"--desktop-launch", link});
        EXPECT_EQ(request, link);
        EXPECT_EQ(AppLaunch::launcherActionURL(request), std::nullopt);
    }
    EXPECT_EQ(handed({"--desktop-launch"}), AppLaunch::reopenRequest);
}

TEST(AppLaunch, knowsTheProgramsOwnLinks) {
    const std::pair<const char*, bool> cases[] = {
        {"tovrin://record/start", true},
        {"TOVRIN://record/start", true},
        {"Orvel-Codex://recordings", true},
        {"tovrin-auth://callback", true},
        {"TOVRIN-AUTH://callback", false},
        {"tovrin-cite:3", false},
        {"https://tovrin.example", false},
        {"tovrin", false},
        {":tovrin", false},
        {"-tovrin://x", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AppLaunch::isProgramURL(text), expected);
    }
}

TEST(AppLaunch, aTerminalLaunchHandsOverALinkOnlyWhenItIsTheOnlyArgument) {
    EXPECT_EQ(AppLaunch::terminalLaunchURL({"tovrin://record/start"}), "tovrin://record/start");
    EXPECT_EQ(AppLaunch::terminalLaunchURL({"tovrin://record/start", "--skip-doctor"}), std::nullopt);
    EXPECT_EQ(AppLaunch::terminalLaunchURL({"run"}), std::nullopt);
    EXPECT_EQ(AppLaunch::terminalLaunchURL({}), std::nullopt);
}

TEST(AppLaunch, aProgramOutsideAnInstalledTreeIsNeverTheApplication) {
    EXPECT_FALSE(AppLaunch::launchedAsApp({"--desktop-launch"}));
    EXPECT_FALSE(AppLaunch::isApp());
}

class RecordingPresenter final : public AlertPresenter {
public:
    std::size_t present(const Alert& alert) override {
        shown.push_back(alert);
        return 0;
    }
    std::vector<Alert> shown;
};

TEST(AppLaunch, aCommandShowsNoStartupAlert) {
    RecordingPresenter presenter;
    AppLaunch::setAlertPresenter(&presenter);
    AppLaunch::presentStartupFailure(StartupFailure::checksFailed());
    AppLaunch::setAlertPresenter(nullptr);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST(AppLaunch, startupAlertsSayWhatToDo) {
    const auto microphone = AppLaunch::startupFailureAlert(StartupFailure::microphoneDenied());
    EXPECT_EQ(microphone.title, "Tovrin needs the microphone");
    EXPECT_EQ(microphone.buttons.front(), "Open Sound Settings");

    const auto failure = StartupFailure::unknownModel("tiny");
    const auto other = AppLaunch::startupFailureAlert(failure);
    EXPECT_EQ(other.title, "Tovrin couldn't start");
    EXPECT_EQ(other.text, failure.message());
}

// Two descriptors of /dev/null stand for standard output and error.
class LogRedirection : public testing::Test {
protected:
    void SetUp() override {
        output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        error = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(output, 0);
        ASSERT_GE(error, 0);
    }
    void TearDown() override {
        ::close(output);
        ::close(error);
    }
    void write(int descriptor, std::string_view text) {
        ASSERT_EQ(::write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    TemporaryFolder folder;
    int output = -1;
    int error = -1;
};

TEST_F(LogRedirection, appendsToOwnerOnlyLogFiles) {
    const auto logs = folder / "state/tovrin/logs";
    std::filesystem::create_directories(logs);
    std::ofstream(logs / "tovrin.err.log") << "earlier run\n";
    std::filesystem::permissions(logs / "tovrin.err.log", std::filesystem::perms(0644));

    AppLaunch::redirectOutput(logs, output, error);
    write(output, "to standard output\n");
    write(error, "to standard error\n");

    EXPECT_EQ(readFile(logs / "tovrin.out.log"), "to standard output\n");
    EXPECT_EQ(readFile(logs / "tovrin.err.log"), "earlier run\nto standard error\n");
    EXPECT_EQ(modeOf(logs / "tovrin.out.log"), 0600u);
    EXPECT_EQ(modeOf(logs / "tovrin.err.log"), 0600u) << "an existing file is made owner-only again";
    EXPECT_EQ(modeOf(logs), 0700u);
}

TEST_F(LogRedirection, neverWritesThroughASymbolicLink) {
    const auto logs = folder / "logs";
    std::filesystem::create_directories(logs);
    std::ofstream(folder / "elsewhere") << "untouched\n";
    std::filesystem::create_symlink(folder / "elsewhere", logs / "tovrin.err.log");

    LogCapture log;
    AppLaunch::redirectOutput(logs, output, error);
    write(error, "must not reach the link's target\n");
    write(output, "standard output still goes\n");

    EXPECT_EQ(readFile(folder / "elsewhere"), "untouched\n");
    EXPECT_TRUE(log.contains("not writing to " + (logs / "tovrin.err.log").string() + ": it is a symbolic link"));
    EXPECT_EQ(readFile(logs / "tovrin.out.log"), "standard output still goes\n");
}

class Migration : public testing::Test {
protected:
    Paths::Layout layout() const {
        const auto home = folder / "home";
        return Paths::Layout::current([home](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home.string();
            if (name == "XDG_VIDEOS_DIR") return (home / "Videos").string();
            return std::nullopt;
        });
    }
    static void makeFolderWithFile(const std::filesystem::path& folder, const std::string& file) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / file) << file;
    }

    TemporaryFolder folder;
};

TEST_F(Migration, movesEveryFolderThatExistsOnlyUnderTheFormerName) {
    const auto paths = layout();
    makeFolderWithFile(paths.old.config, "settings.json");
    makeFolderWithFile(paths.old.appSupport, "dictations.json");
    makeFolderWithFile(paths.old.logs, "orvel.err.log");
    makeFolderWithFile(paths.old.caches, "last-capture.wav");
    makeFolderWithFile(paths.old.recordings, "notes.md");

    LogCapture log;
    const auto migration = AppLaunch::migrateFolders(paths);

    EXPECT_TRUE(migration.didMigrate);
    EXPECT_FALSE(migration.usesFormerFolders);
    EXPECT_EQ(readFile(paths.new_.config / "settings.json"), "settings.json");
    EXPECT_EQ(readFile(paths.new_.appSupport / "dictations.json"), "dictations.json");
    EXPECT_EQ(readFile(paths.new_.logs / "orvel.err.log"), "orvel.err.log");
    EXPECT_EQ(readFile(paths.new_.caches / "last-capture.wav"), "last-capture.wav");
    EXPECT_EQ(readFile(paths.new_.recordings / "notes.md"), "notes.md");
    EXPECT_FALSE(std::filesystem::exists(paths.old.config));
    EXPECT_TRUE(log.contains("migration: moved " + paths.old.config.string() + " to " + paths.new_.config.string()));
}

TEST_F(Migration, leavesBothWhenTheCurrentFolderExists) {
    const auto paths = layout();
    makeFolderWithFile(paths.old.config, "settings.json");
    makeFolderWithFile(paths.new_.config, "dictionary");

    const auto migration = AppLaunch::migrateFolders(paths);

    EXPECT_FALSE(migration.didMigrate);
    EXPECT_EQ(readFile(paths.old.config / "settings.json"), "settings.json");
    EXPECT_EQ(readFile(paths.new_.config / "settings.json"), std::nullopt);
}

TEST_F(Migration, doesNothingWithoutFormerFolders) {
    const auto migration = AppLaunch::migrateFolders(layout());
    EXPECT_FALSE(migration.didMigrate);
    EXPECT_FALSE(migration.usesFormerFolders);
    EXPECT_FALSE(std::filesystem::exists(layout().new_.config)) << "nothing is created";
}

} // namespace
} // namespace tovrin
