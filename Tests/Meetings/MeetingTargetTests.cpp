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

TEST(MeetingApp, namesServicesByIdentityTitlesAndAddress) {
    using Titles = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<std::string> identity;
        Titles titles;
        std::optional<std::string> url;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a call application without titles", "us.zoom.xos", {}, std::nullopt, "Zoom"},
        {"its Linux window class", "zoom", {}, std::nullopt, "Zoom"},
        {"its desktop file", "us.zoom.Zoom.desktop", {}, std::nullopt, "Zoom"},
        {"Teams whatever its titles say", "com.microsoft.teams2", {"Google Meet"}, std::nullopt, "Teams"},
        {"Teams for Linux", "teams-for-linux", {}, std::nullopt, "Teams"},
        {"the new Webex", "Cisco-Systems.Spark", {}, std::nullopt, "Webex"},
        {"an identifier only close to Teams", "com.microsoft.teams.beta", {}, std::nullopt, std::nullopt},
        {"Slack in a huddle", "slack", {"Huddle with Ana"}, std::nullopt, "Slack"},
        {"Slack without a huddle, even with a matching address", "com.tinyspeck.slackmacgap", {"general"},
         "https://zoom.us/j/1", std::nullopt},
        {"a Meet tab named after its code", "com.google.Chrome", {"MEET - abc-defg-hij"}, std::nullopt, "Google Meet"},
        {"chromium is Chrome", "chromium", {"Zoom Workplace"}, std::nullopt, "Zoom"},
        {"the earlier row wins", "firefox", {"Webex and Discord"}, std::nullopt, "Webex"},
        {"the first title that names a service", "firefox", {"Inbox", "Discord | Friends"}, std::nullopt, "Discord"},
        {"a video site", "org.mozilla.firefox", {"Cats - VideoTube"}, std::nullopt, std::nullopt},
        {"a Chrome web app by its name", "com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan", {}, "Google Meet",
         "Google Meet"},
        {"a Chrome web app's window class", "crx_abc", {"Meet - abc-defg-hij"}, std::nullopt, "Google Meet"},
        {"an unknown application's titles", "gedit", {"Zoom Meeting"}, std::nullopt, std::nullopt},
        {"an unknown application's address", "gedit", {}, "https://meet.google.com/abc", "Google Meet"},
        {"no identity and no address", std::nullopt, {"Zoom Meeting"}, std::nullopt, std::nullopt},
        {"no longer a service", "com.around.Around", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string_view> identity =
            c.identity ? std::optional<std::string_view>(*c.identity) : std::nullopt;
        const std::optional<std::string_view> url = c.url ? std::optional<std::string_view>(*c.url) : std::nullopt;
        EXPECT_EQ(MeetingApp::name(identity, c.titles, url), c.expected);
    }
}

TEST(MeetingApp, oneTableOfIdentities) {
    const std::pair<const char*, const char*> bundles[] = {
        {"chromium", "com.google.Chrome"},
        {"Google-chrome", "com.google.Chrome"},
        {"crx_abcdef", "com.google.Chrome.app.abcdef"},
        {"Navigator", "org.mozilla.firefox"},
        {"teams-for-linux.desktop", "com.microsoft.teams2"},
        {"org.gnome.TextEditor", "org.gnome.TextEditor"},
    };
    for (const auto& [identity, bundle] : bundles)
        EXPECT_EQ(MeetingApp::bundleID(identity), bundle) << identity;
    EXPECT_TRUE(MeetingApp::isBrowser("com.google.Chrome"));
    EXPECT_TRUE(MeetingApp::isBrowser("crx_abcdef"));
    EXPECT_FALSE(MeetingApp::isBrowser("zoom"));
    const auto zoom = MeetingApp::identities("us.zoom.xos");
    EXPECT_EQ(zoom.front(), "us.zoom.xos");
    EXPECT_NE(std::find(zoom.begin(), zoom.end(), "zoom"), zoom.end());
    EXPECT_EQ(MeetingApp::identities("gedit"), std::vector<std::string>{"gedit"});
    // Desktop files are found by their exact names, so each identity keeps its letter case.
    const auto flatpak = MeetingApp::identities("zoom");
    EXPECT_NE(std::find(flatpak.begin(), flatpak.end(), "us.zoom.Zoom"), flatpak.end());
    EXPECT_NE(std::find(flatpak.begin(), flatpak.end(), "Zoom"), flatpak.end());
    EXPECT_EQ(MeetingApp::bundleID("org.chromium.Chromium.desktop"), "com.google.Chrome");
}

TEST(MeetingCaptureTarget, recognisesCallWindows) {
    struct Case {
        const char* name;
        const char* bundleID;
        const char* title;
        double area;
        bool expected;
    };
    const Case cases[] = {
        {"a Teams chat tab", "com.microsoft.teams2", "CHAT | Ana Ruiz", 500'000, false},
        {"a Teams meeting by its suffix", "com.microsoft.teams2", "Weekly sync | Microsoft Teams", 500'000, true},
        {"teams and channels", "teams", "Teams and channels | Microsoft Teams", 500'000, false},
        {"Zoom at exactly the smallest area", "zoom", "Zoom Meeting", 100.0 * 100.0, true},
        {"Zoom just below it", "zoom", "Zoom Meeting", 100.0 * 99.0, false},
        {"an untitled Zoom window", "zoom", "", 500'000, false},
        {"a Zoom window without a call word", "zoom", "Zoom Workplace", 500'000, false},
        {"a Slack huddle is not a call word", "slack", "Huddle with Ana", 500'000, false},
        {"a Slack huddle call", "slack", "Huddle call | general", 500'000, true},
        {"a Meet code tab", "firefox", "Meet - abc-defg-hij", 500'000, true},
        {"a Meet address in the title", "chromium", "google meet - meet.google.com/abc", 500'000, true},
        {"the Meet landing page", "firefox", "Google Meet", 500'000, false},
        {"a browser sign-in page", "firefox", "Sign in | Microsoft Teams", 500'000, false},
        {"a browser download page", "firefox", "Download Zoom Meeting", 500'000, false},
        {"a Teams tab in a browser", "firefox", "Weekly | Microsoft Teams | Work", 500'000, true},
        {"a Zoom meeting tab", "firefox", "Zoom Meeting", 500'000, true},
        {"a browser tab of no service", "firefox", "Weekly meeting notes", 500'000, false},
        {"an unknown application", "gedit", "Zoom Meeting", 500'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeetingCaptureTarget::isCallWindow(c.bundleID, c.title, c.area), c.expected);
    }
}

TEST(MeetingCaptureTarget, choosesTheOneWindowOfTheMeeting) {
    using Window = MeetingCaptureTarget::Window;
    using Windows = std::vector<Window>;
    const Window titled{1, "zoom", "Weekly sync", 400'000};
    const Window meeting{2, "zoom", "Zoom Meeting", 900'000};
    const Window home{3, "zoom", "Zoom Workplace", 900'000};
    const Window otherMeeting{4, "zoom", "Zoom Meeting", 600'000};
    const Window tiny{5, "zoom", "Weekly sync", 9'000};
    const Window teamsApp{6, "teams-for-linux", "Weekly sync | Microsoft Teams", 500'000};
    const Window teamsTab{7, "firefox", "Weekly sync | Microsoft Teams", 900'000};
    const Window chatTab{8, "teams-for-linux", "Chat | Weekly sync", 500'000};
    struct Case {
        const char* name;
        std::string app;
        std::string title;
        Windows before;
        Windows windows;
        bool nativeOnly;
        std::optional<Window> expected;
    };
    const Case cases[] = {
        {"the window titled with the meeting, though another looks like a call", "Zoom", "  weekly SYNC\n", {},
         {meeting, titled}, false, titled},
        {"two new call windows and no title", "Zoom", "", {}, {meeting, otherMeeting}, false, std::nullopt},
        {"one new call window and no title", "Zoom", "", {home}, {home, meeting}, false, meeting},
        {"a window of the same title before counts by title", "Zoom", "Weekly sync", {titled}, {titled, meeting},
         false, titled},
        {"but never by look", "Zoom", "", {meeting}, {meeting}, false, std::nullopt},
        {"the same window with a new title counts by look", "Zoom", "", {home},
         {Window{3, "zoom", "Zoom Meeting", 900'000}}, false, Window{3, "zoom", "Zoom Meeting", 900'000}},
        {"a window too small", "Zoom", "Weekly sync", {}, {tiny}, false, std::nullopt},
        {"native only leaves the browser tab out", "Teams", "Weekly sync", {}, {teamsTab, teamsApp}, true, teamsApp},
        {"otherwise two titled windows match: by look, both are new", "Teams", "Weekly sync", {},
         {teamsTab, teamsApp}, false, std::nullopt},
        {"a tab never matches", "Teams", "Weekly sync", {}, {chatTab, teamsApp}, false, teamsApp},
        {"another service's windows", "Webex", "Weekly sync", {}, {titled, meeting}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeetingCaptureTarget::choose(c.app, c.title, c.before, c.windows, c.nativeOnly), c.expected);
    }
}

} // namespace
} // namespace tovrin
