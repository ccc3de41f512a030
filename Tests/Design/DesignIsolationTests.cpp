#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// A whole run with no network at all (a network namespace of its own) on a session bus of its
// own whose every message is recorded: the keyring service must hear nothing, the user's
// files must keep their bytes, and no workspace may stay behind.
TEST(DesignIsolation, aRunWithoutNetworkTouchesNoUserFileAndCallsNoKeyring) {
    for (const char* tool : {"/usr/bin/unshare", "/usr/bin/dbus-daemon", "/usr/bin/dbus-monitor"})
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    if (ChildProcess::run("/usr/bin/unshare", {"-n", "true"}).exitCode != 0)
        GTEST_SKIP() << "no network namespace can be made here (unshare -n needs the right to)";

    TemporaryFolder folder;
    for (const char* name : {"bus-daemon", "bus-monitor"}) fs::create_directories(folder / name);
    const std::string address = "unix:path=" + (folder / "bus").string();
    BackgroundProcess bus("/usr/bin/dbus-daemon",
                          {"--config-file=/usr/share/dbus-1/session.conf", "--nofork", "--address=" + address},
                          {}, folder / "bus-daemon");
    for (int attempt = 0; attempt < 100 && !fs::exists(folder / "bus"); ++attempt) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(folder / "bus")) << bus.error();
    BackgroundProcess monitor("/usr/bin/dbus-monitor", {"--address", address}, {}, folder / "bus-monitor");
    std::this_thread::sleep_for(300ms);

    auto environment = ChildProcess::homeIn(folder / "root");
    environment["QT_QPA_PLATFORM"] = "offscreen";
    environment["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
    environment["DBUS_SESSION_BUS_ADDRESS"] = address;
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    const fs::path config = fs::path(environment["XDG_CONFIG_HOME"]) / "tovrin";
    const fs::path data = fs::path(environment["XDG_DATA_HOME"]) / "tovrin";
    fs::create_directories(config);
    fs::create_directories(data / "Recordings");
    const std::vector<fs::path> sentinels{config / "settings.json", config / "user-defaults.json",
                                          config / "calendar-accounts.json", data / "dictations.json"};
    for (const auto& file : sentinels) std::ofstream(file) << "{\"sentinel\": true}\n";

    const auto result = ChildProcess::run("/usr/bin/unshare",
                                          {"-n", TOVRIN_EXECUTABLE, "design-snapshot", (folder / "out").string()},
                                          environment, std::chrono::seconds(180));
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_TRUE(fs::exists(folder / "out" / "team-storage-dark.png"));
    for (const auto& file : sentinels) EXPECT_EQ(contents(file), "{\"sentinel\": true}\n") << file;
    EXPECT_TRUE(fs::is_empty(data / "Recordings"));
    EXPECT_TRUE(fs::is_empty(folder / "runtime")) << "the workspace was left behind";

    std::this_thread::sleep_for(300ms);
    const std::string heard = monitor.output();
    EXPECT_NE(heard.find("NameAcquired"), std::string::npos) << "the monitor heard nothing at all";
    EXPECT_EQ(heard.find("org.freedesktop.secrets"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("org.freedesktop.Secret."), std::string::npos) << heard;
}

// A whole pass traced for every file call, in a home of its own that holds a canary for each
// file of the user's that a careless pass would open: the agents' and desktop applications'
// tool configurations, the suggested questions, the settings, the dictionary and the
// dictations. None of them may be named by any call; the pictures come from the sample
// workspace alone.
TEST(DesignIsolation, aWholePassOpensNoneOfTheUsersFiles) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    if (ChildProcess::run("/usr/bin/strace", {"-o", "/dev/null", "true"}).exitCode != 0)
        GTEST_SKIP() << "strace cannot trace here (ptrace is not allowed)";

    TemporaryFolder folder;
    auto environment = ChildProcess::homeIn(folder / "root");
    environment["QT_QPA_PLATFORM"] = "offscreen";
    environment["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (folder / "no-bus").string();
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    const fs::path home = environment["HOME"];
    const fs::path config = environment["XDG_CONFIG_HOME"];
    const fs::path data = fs::path(environment["XDG_DATA_HOME"]) / "tovrin";
    const std::vector<fs::path> canaries{home / ".claude.json",
                                         home / ".codex" / "config.toml",
                                         config / "Claude" / "claude_desktop_config.json",
                                         data / "ask-suggestions.json",
                                         data / "dictations.json",
                                         config / "tovrin" / "settings.json",
                                         config / "tovrin" / "dictionary",
                                         config / "tovrin" / "user-defaults.json"};
    for (const auto& file : canaries) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{}\n";
    }

    const fs::path trace = folder / "trace.txt";
    // LeakSanitizer cannot look at a process a tracer holds: a sanitizer build leaves the leak
    // check of this run to the other tests (other builds ignore the variable).
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] = std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0";
    const auto result = ChildProcess::run(
        "/usr/bin/strace",
        {"-f", "-e", "trace=%file", "-o", trace.string(), TOVRIN_EXECUTABLE, "design-snapshot", (folder / "out").string()},
        environment, std::chrono::seconds(240));
    ASSERT_EQ(result.exitCode, 0) << result.error;
    ASSERT_TRUE(fs::exists(folder / "out" / "settings-integrations-light.png"));
    const std::string calls = contents(trace);
    ASSERT_NE(calls.find((folder / "out").string()), std::string::npos) << "the trace saw no file call of the run";
    for (const auto& file : canaries) {
        const auto at = calls.find("\"" + file.string() + "\"");
        EXPECT_EQ(at, std::string::npos) << file << " was named by: "
                                         << (at == std::string::npos ? std::string()
                                                                     : calls.substr(calls.rfind('\n', at) + 1, 200));
    }
}

} // namespace
} // namespace tovrin
