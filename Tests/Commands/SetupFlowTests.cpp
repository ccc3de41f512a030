#include "OrvelCore/Commands/SetupFlow.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "OrvelCore/Foundation/SilentExit.hpp"
#include "Support/FakeDesktopFacilities.hpp"

namespace tovrin {
namespace {

struct SetupFixture : ::testing::Test {
    FakeDesktopFacilities facilities;
    std::ostringstream out;
    bool migrated = false;

    int run() {
        try {
            SetupFlow::run({facilities,
                            [this](std::ostream& stream) {
                                migrated = true;
                                stream << "(models moved)\n";
                            }},
                           out);
        } catch (const SilentExit& exit) {
            return exit.code;
        }
        return 0;
    }
};

TEST_F(SetupFixture, everythingInPlace) {
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(migrated);
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("tovrin setup\n============\n\n"));
    EXPECT_NE(text.find("(models moved)\n✓ keyboard access available"), std::string::npos);
    EXPECT_NE(text.find("✓ microphone available (ci_mic)"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n✓ all set. Run `tovrin` to start the daemon.\n"));
}

TEST_F(SetupFixture, noDisplayStopsBeforeTheMicrophone) {
    facilities.displayAnswer = {};
    EXPECT_EQ(run(), 1);
    EXPECT_NE(out.str().find("✗ no X11 display"), std::string::npos);
    EXPECT_EQ(out.str().find("microphone available"), std::string::npos);
}

TEST_F(SetupFixture, noSoundServerEndsWithOne) {
    facilities.soundAnswer = {};
    EXPECT_EQ(run(), 1);
    EXPECT_NE(out.str().find("✗ no sound server answers"), std::string::npos);
    EXPECT_EQ(out.str().find("all set"), std::string::npos);
}

TEST_F(SetupFixture, noMicrophoneIsUnclearAndGoesOn) {
    facilities.soundAnswer.microphones.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_NE(out.str().find("? no microphone found"), std::string::npos);
}

} // namespace
} // namespace tovrin
