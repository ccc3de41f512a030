#include "OrvelCore/Foundation/CallApplications.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// How the call applications show up on a Linux desktop (desktop-file ids, X11 WM_CLASS names
// and the sound server's application names), and the identifier each is stored under.
TEST(CallApplications, theLinuxNamesOfEachCallApplicationNameIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"teams", "com.microsoft.teams"},
        {"Microsoft Teams - Preview", "com.microsoft.teams"},
        {"teams-for-linux", "com.microsoft.teams2"},
        {"com.github.IsmaelMartinez.teams_for_linux", "com.microsoft.teams2"},
        {"zoom", "us.zoom.xos"},
        {"Zoom.desktop", "us.zoom.xos"},
        {"us.zoom.Zoom", "us.zoom.xos"},
        {"webex", "com.cisco.webexmeetingsapp"},
        {"CiscoCollabHost", "com.cisco.webexmeetingsapp"},
        {"webexmeetings", "com.webex.meetingmanager"},
        {"Slack", "com.tinyspeck.slackmacgap"},
        {"com.slack.Slack.desktop", "com.tinyspeck.slackmacgap"},
        {"discord", "com.hnc.Discord"},
        {"com.discordapp.Discord", "com.hnc.Discord"},
        {"whereby", "com.whereby.app"},
        {"around.desktop", "com.around.Around"},
        {"US.ZOOM.XOS", "us.zoom.xos"},
    };
    for (const auto& [identity, expected] : cases) {
        SCOPED_TRACE(identity);
        EXPECT_EQ(CallApplications::bundleID(identity), std::optional<std::string>(expected));
        EXPECT_TRUE(CallApplications::isCallApp(identity));
    }
}

TEST(CallApplications, storedIdentifiersAndTheirFamiliesAreKnownAndNothingElseIs) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"us.zoom.xos", "us.zoom.xos"},
        {"com.apple.FaceTime", "com.apple.FaceTime"},
        {"com.microsoft.teams.helper", "com.microsoft.teams.helper"},
        {"us.zoom.ZoomPhone", "us.zoom.ZoomPhone"},
        {"firefox", std::nullopt},
        {"chromium", std::nullopt},
        {"zoomer", std::nullopt},
        {"slack-notifier", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [identity, expected] : cases) {
        SCOPED_TRACE(identity);
        EXPECT_EQ(CallApplications::bundleID(identity), expected);
    }
}

} // namespace
} // namespace tovrin
