#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/ChildProcess.hpp"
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

} // namespace tovrin
