#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace tovrin
