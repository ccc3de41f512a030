#include "Platform/Linux/LinuxDesktopFacilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "Support/ScopedEnvironment.hpp"

namespace tovrin {
namespace {

bool inTestSession() {
    return std::getenv("TOVRIN_TEST_ENV") != nullptr;
}

TEST(DesktopFacilitiesTests, theTestSessionHasEveryFacility) {
    if (!inTestSession()) GTEST_SKIP() << "needs the desktop session of scripts/test-env";
    LinuxDesktopFacilities facilities;
    if (std::getenv("DISPLAY")) {
        const auto display = facilities.display();
        EXPECT_TRUE(display.reachable);
        EXPECT_TRUE(display.xinput2);
        EXPECT_TRUE(display.xtest);
    }
    if (std::getenv("TOVRIN_TEST_PULSE")) {
        const auto sound = facilities.sound();
        EXPECT_TRUE(sound.reachable);
        EXPECT_NE(std::find(sound.microphones.begin(), sound.microphones.end(), "ci_mic"), sound.microphones.end());
        EXPECT_EQ(std::find(sound.microphones.begin(), sound.microphones.end(), "ci_speaker.monitor"),
                  sound.microphones.end());
    }
    if (std::getenv("TOVRIN_TEST_KEYRING")) {
        EXPECT_TRUE(facilities.secretService());
    }
    if (std::getenv("TOVRIN_TEST_ATSPI")) {
        EXPECT_TRUE(facilities.accessibilityBus());
    }
}

TEST(DesktopFacilitiesTests, missingFacilitiesAreReportedNotWaitedFor) {
    ScopedEnvironment environment({{"DISPLAY", ":99999"},
                                   {"PULSE_SERVER", "unix:/nonexistent/pulse"},
                                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
    LinuxDesktopFacilities facilities;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(facilities.display().reachable);
    EXPECT_FALSE(facilities.sound().reachable);
    EXPECT_FALSE(facilities.secretService());
    EXPECT_FALSE(facilities.accessibilityBus());
    EXPECT_FALSE(facilities.trayHost());
    // A facility that is not there answers at once: all of them together take less than the
    // time limit of a single sound server that does not answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, facilities.soundTimeout);
}

} // namespace
} // namespace tovrin
