#include <gtest/gtest.h>

#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"

namespace tovrin {
namespace {

TEST(MeetingCaptureTarget, serviceNamesOfHttpsLinksByHost) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://meet.google.com/abc-defg-hij", "Google Meet"},
        {"https://teams.microsoft.com/l/meetup-join/x", "Teams"},
        {"https://teams.live.com/meet/1", "Teams"},
        {"https://us02web.zoom.us/j/123", "Zoom"},
        {"https://zoom.us/j/123", "Zoom"},
        {"https://notzoom.us/j/123", std::nullopt},
        {"https://acme.webex.com/meet/x", "Webex"},
        {"http://meet.google.com/abc", std::nullopt},
        {"https://example.com/call", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto& [link, name] : cases)
        EXPECT_EQ(MeetingCaptureTarget::serviceName(link), name) << link;
}

TEST(MeetingApp, callApplicationsByBundleIdentifierOrLinuxIdentity) {
    EXPECT_EQ(MeetingApp::name("us.zoom.xos", {}, ""), "Zoom");
    EXPECT_EQ(MeetingApp::name("zoom", {}, ""), "Zoom");
    EXPECT_EQ(MeetingApp::name("teams-for-linux", {}, ""), "Teams");
    EXPECT_EQ(MeetingApp::name("com.microsoft.teams.beta", {}, ""), "Teams");
    EXPECT_EQ(MeetingApp::name("Slack", {}, ""), "Slack");
    EXPECT_EQ(MeetingApp::name("gedit", {"Zoom Meeting"}, ""), std::nullopt);
    EXPECT_EQ(MeetingApp::name("firefox", {"Meet - abc-defg-hij"}, ""), "Google Meet");
    EXPECT_EQ(MeetingApp::name("firefox", {"Inbox"}, ""), std::nullopt);
    EXPECT_TRUE(MeetingApp::isBrowser("com.google.Chrome"));
    EXPECT_TRUE(MeetingApp::isBrowser("Navigator"));
}

TEST(MeetingCaptureTarget, choosesANewWindowOfTheServiceWithTheMeetingsTitle) {
    using Window = MeetingCaptureTarget::Window;
    const Window inbox{1, "firefox", "Meet - Inbox", 900};
    const Window call{2, "firefox", "Meet - Weekly sync", 500};
    const Window editor{3, "gedit", "Weekly sync notes", 2000};
    EXPECT_EQ(MeetingCaptureTarget::choose("Google Meet", "Weekly sync", {inbox}, {inbox, call, editor}, false), call);
    EXPECT_EQ(MeetingCaptureTarget::choose("Zoom", "Weekly sync", {}, {inbox, editor}, false), std::nullopt);
    const Window app{4, "teams-for-linux", "Weekly sync | Microsoft Teams", 100};
    const Window tab{5, "firefox", "Weekly sync | Microsoft Teams", 900};
    EXPECT_EQ(MeetingCaptureTarget::choose("Teams", "Weekly sync", {}, {tab, app}, true), app);
    EXPECT_EQ(MeetingCaptureTarget::choose("Teams", "Weekly sync", {}, {tab, app}, false), tab);
}

} // namespace
} // namespace tovrin
