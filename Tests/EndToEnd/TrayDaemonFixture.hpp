#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// A test that starts the tray daemon under the test session's X server and bus, with HOME and
// the XDG folders in a test folder and the model hub pointed at a closed local port, so nothing
// is downloaded. Skips outside scripts/test-env.
class TrayDaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the X server and session bus of scripts/test-env";
        environment = ChildProcess::homeIn(folder.path());
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/";
        environment["QT_QPA_PLATFORM"] = "xcb";
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
};

// Runs `tovrin team …` in the home of `on`, with `input` on its standard input (where the
// command reads a secret key).
inline ChildProcess::Result teamCommand(const ChildProcess::Environment& on, const std::vector<std::string>& arguments,
                                        const std::string& input = "") {
    std::vector<std::string> shell{"-c", "printf '%s' \"$TEAM_INPUT\" | \"$0\" team \"$@\"", TOVRIN_EXECUTABLE};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    auto withInput = on;
    withInput["TEAM_INPUT"] = input;
    return ChildProcess::run("/bin/sh", shell, withInput, std::chrono::seconds(60));
}

// Sets up the team storage of the home of `on` on the bucket "team" of `server`, as the member
// `name`.
inline ChildProcess::Result setUpTestTeam(const S3rverProcess& server, const ChildProcess::Environment& on,
                                          const std::string& name) {
    return teamCommand(on,
                       {"setup", "--endpoint", server.endpoint(), "--bucket", "team", "--access-key",
                        S3rverProcess::accessKey, "--name", name},
                       std::string(S3rverProcess::secretKey) + "\n");
}

// Makes screen recordings of the given titles in `theirs`, each the given time ago and said to
// last 95 s (their media is no movie), and shares them from the home of `teammate`.
inline void shareTestRecordings(const ChildProcess::Environment& teammate, RecordingLibrary& theirs,
                                const std::vector<std::pair<std::string, std::chrono::hours>>& titlesAndAges) {
    for (const auto& [title, ago] : titlesAndAges) {
        RecordingInfo shared = theirs.create(std::chrono::system_clock::now() - ago, RecordingInfo::Kind::screen);
        shared.title = title;
        shared.duration = 95;
        theirs.save(shared);
        std::ofstream(theirs.file(shared.id, shared.videoFile)) << "not really a movie";
        const auto uploaded = teamCommand(teammate, {"share", shared.id});
        ASSERT_EQ(uploaded.exitCode, 0) << uploaded.error << uploaded.output;
    }
}

// A team of two on `server`: the teammate "Ben Ode", whose home is made in `teammateFolder`,
// shares "Pricing questions" (2 h ago) and "Roadmap review" (3 h ago); then the home of `on`
// joins the team as "Ann Lee".
inline void joinTeamWhereATeammateShared(const S3rverProcess& server, const TemporaryFolder& teammateFolder,
                                         const ChildProcess::Environment& on) {
    using namespace std::chrono_literals;
    const auto teammate = ChildProcess::homeIn(teammateFolder.path());
    ASSERT_EQ(setUpTestTeam(server, teammate, "Ben Ode").exitCode, 0);
    RecordingLibrary theirs{teammateFolder / "home" / "Videos" / "Tovrin"};
    ASSERT_NO_FATAL_FAILURE(shareTestRecordings(teammate, theirs, {{"Pricing questions", 2h}, {"Roadmap review", 3h}}));
    ASSERT_EQ(setUpTestTeam(server, on, "Ann Lee").exitCode, 0);
}

} // namespace tovrin
