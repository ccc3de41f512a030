#include "OrvelCore/Account/AccountAppAccess.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(AccountAppAccess, theGateIsOpenForCommandsAndWithoutAHostedService) {
    AccountStore unconfigured({.preview = true, .serviceBase = ""});
    int signIns = 0;
    AccountAppAccess open(
        unconfigured, [] { return true; }, [&] { ++signIns; });
    EXPECT_TRUE(open.requestAccess());

    AccountStore hosted({.preview = true, .serviceBase = "https://tovrin.example/"});
    AccountAppAccess command(
        hosted, [] { return false; }, [&] { ++signIns; });
    EXPECT_TRUE(command.allowsCapture());
    EXPECT_EQ(signIns, 0);
}

TEST(AccountAppAccess, theApplicationNeedsASessionAndWaitsForTheCaptureToBeFinalised) {
    AccountStore hosted({.preview = true, .serviceBase = "https://tovrin.example/"});
    int signIns = 0;
    AccountAppAccess access(
        hosted, [] { return true; }, [&] { ++signIns; });
    EXPECT_FALSE(access.requestAccess());
    EXPECT_EQ(signIns, 1);

    hosted.setSessionToken("token");
    std::function<void()> finalised;
    int returned = 0;
    access.install([&](std::function<void()> done) { finalised = std::move(done); }, [&] { ++returned; });
    EXPECT_TRUE(access.allowsCapture());
    hosted.setSessionToken(std::nullopt);
    access.sessionEnded();
    hosted.setSessionToken("token");
    EXPECT_FALSE(access.allowsCapture()) << "a capture is still being finalised";
    finalised();
    EXPECT_TRUE(access.allowsCapture());
    access.sessionReturned();
    EXPECT_EQ(returned, 1);
}

} // namespace
} // namespace tovrin
