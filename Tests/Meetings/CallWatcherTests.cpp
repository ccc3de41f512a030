#include "OrvelCore/Meetings/CallWatcher.hpp"

#include <gtest/gtest.h>

#include "Support/FakeMicrophoneUsers.hpp"
#include "Support/FakeScreenSource.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<LiveCall>;

WindowInfo window(WindowID id, std::string title, std::string application, int width = 900, int height = 700,
                  int layer = 0) {
    return {id, std::move(title), {100 + int(id), std::move(application), "App"}, {0, 0, width, height}, true, layer};
}

TEST(CallWatcherDetection, findsCallsByMicrophoneAndByWindow) {
    struct Case {
        const char* name;
        std::set<std::string> micUsers;
        std::optional<std::vector<WindowInfo>> windows;
        std::vector<std::string> calendarTitles;
        Calls expected;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a meeting application by its identity", {"us.zoom.xos"}, std::vector<WindowInfo>{}, {},
         {{"us.zoom.xos", "Zoom"}}, {}},
        {"a browser by its windows", {"com.google.Chrome"},
         std::vector<WindowInfo>{window(1, "Meet - abc-defg-hij", "google-chrome")}, {},
         {{"com.google.Chrome", "Google Meet"}}, {}},
        {"a browser whose windows show no meeting", {"com.google.Chrome"},
         std::vector<WindowInfo>{window(1, "Inbox", "google-chrome")}, {}, {}, {}},
        {"windows that cannot be read", {"com.google.Chrome", "us.zoom.xos"}, std::nullopt, {},
         {{"us.zoom.xos", "Zoom"}}, {"call: com.google.Chrome using the mic; its windows can't be read"}},
        {"a call window without the microphone", {}, std::vector<WindowInfo>{window(1, "Zoom Meeting", "zoom")}, {},
         {{"us.zoom.xos", "Zoom"}}, {}},
        {"a meeting application's window of no call", {}, std::vector<WindowInfo>{window(1, "Zoom Workplace", "zoom")},
         {}, {}, {}},
        {"a window named after a calendar meeting", {},
         std::vector<WindowInfo>{window(1, "Weekly Sync", "teams-for-linux")}, {"", "weekly sync"},
         {{"com.microsoft.teams2", "Teams"}}, {}},
        {"a small or raised window", {},
         std::vector<WindowInfo>{window(1, "Zoom Meeting", "zoom", 100, 99), window(2, "Zoom Meeting", "zoom", 900, 700, 3)},
         {}, {}, {}},
        {"one call per application, microphone users first", {"us.zoom.xos"},
         std::vector<WindowInfo>{window(1, "Weekly | Microsoft Teams", "teams"), window(2, "Zoom Meeting", "zoom")}, {},
         {{"us.zoom.xos", "Zoom"}, {"com.microsoft.teams", "Teams"}}, {}},
        {"unknown applications are no call", {"org.gnome.Recorder"}, std::vector<WindowInfo>{}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ShareableContent> content;
        if (c.windows) content = ShareableContent{{}, *c.windows};
        std::vector<std::string> log;
        EXPECT_EQ(CallWatcher::detectCalls(c.micUsers, content, c.calendarTitles, log), c.expected);
        EXPECT_EQ(log, c.log);
    }
}

TEST(CallWatcherDetection, picksTheLargestWindowThatNamesAService) {
    using Choice = CallWatcher::WindowChoice;
    const std::pair<const char*, std::pair<std::vector<Choice>, std::optional<WindowID>>> cases[] = {
        {"a service's name beats size", {{{1, "Inbox", 900'000}, {2, "Zoom Meeting", 20'000}}, 2}},
        {"else the largest", {{{1, "Inbox", 90'000}, {2, std::nullopt, 200'000}}, 2}},
        {"the first of equals", {{{1, "A", 90'000}, {2, "B", 90'000}}, 1}},
        {"too small", {{{1, "Zoom Meeting", 9'999}}, std::nullopt}},
        {"nothing", {{}, std::nullopt}},
    };
    for (const auto& [name, test] : cases)
        EXPECT_EQ(CallWatcher::pickWindow(test.first), test.second) << name;
}

class CallWatcherPasses : public ::testing::Test {
protected:
    CallWatcherPasses() {
        watcher.onOffer = [this](const LiveCall& call) { events.push_back("offer " + call.meeting); };
        watcher.onDismiss = [this](const LiveCall& call) { events.push_back("dismiss " + call.meeting); };
    }
    void settle() {
        queue.runUntil([&] { return !watcher.isScanning(); });
    }
    void advance(std::chrono::nanoseconds duration) {
        queue.advanceBy(duration);
        settle();
    }

    ManualMainQueue queue;
    FakeMicrophoneUsers users;
    FakeScreenSource screens;
    LogCapture log;
    CallWatcher watcher{queue, queue, users, screens};
    std::vector<std::string> events;
};

TEST_F(CallWatcherPasses, theLobbyTimerOffersAtThreeSecondsAndTheEndWithdraws) {
    watcher.start();
    settle();
    EXPECT_TRUE(log.contains("call: watching for calls using the mic"));
    queue.advanceBy(1s);
    users.set({"us.zoom.xos"}); // heard at once, not at the next 3 s pass
    settle();
    EXPECT_TRUE(log.contains("call: Zoom (us.zoom.xos) is using the mic, offering in 3.0s"));
    advance(2s); // the periodic pass at 3 s: not yet
    advance(999ms);
    EXPECT_TRUE(events.empty());
    advance(1ms); // the lobby timer at 4 s

    EXPECT_EQ(events, std::vector<std::string>{"offer Zoom"});
    users.set({});
    settle();
    EXPECT_EQ(events.back(), "dismiss Zoom");
    EXPECT_FALSE(watcher.currentOffer());
}

TEST_F(CallWatcherPasses, resolvingAnOfferLogsOnceAndBringsTheNextCall) {
    watcher.start();
    settle();
    users.set({"us.zoom.xos", "com.hnc.Discord"});
    settle();
    advance(3s);
    ASSERT_EQ(events, std::vector<std::string>{"offer Discord"}) << "equal first sightings: the earlier in order";
    EXPECT_EQ(watcher.resolveOffer(true), (LiveCall{"com.hnc.Discord", "Discord"}));
    settle();
    EXPECT_TRUE(log.contains("call: Discord offer taken: recording it; not offered again for this call"));
    EXPECT_EQ(events.back(), "offer Zoom") << "the pass the resolution asked for offers the waiting call";
    watcher.resolveOffer(false);
    const auto lines = log.lines().size();
    EXPECT_EQ(watcher.resolveOffer(true), std::nullopt);
    EXPECT_EQ(log.lines().size(), lines);
}

TEST_F(CallWatcherPasses, scansDuringAPassGiveExactlyOneMore) {
    watcher.start();
    watcher.scan();
    watcher.scan();
    watcher.scan();
    settle();
    EXPECT_EQ(users.reads, 2);
}

TEST_F(CallWatcherPasses, theCaptureWindowIsTheCallWindowOfTheApplication) {
    screens.setContent({{{1, "Screen", {0, 0, 1920, 1080}, true}},
                        {window(1, "Zoom", "zoom", 1200, 800), window(2, "Zoom Meeting", "zoom", 800, 600),
                         window(3, "Meet - abc", "firefox", 1900, 1000), window(4, "Inbox", "firefox", 1900, 1000)}});
    const std::pair<std::string, std::optional<WindowID>> cases[] = {
        {"us.zoom.xos", 2}, {"org.mozilla.firefox", 3}, {"com.hnc.Discord", std::nullopt}};
    for (const auto& [bundleID, expected] : cases) {
        std::optional<std::optional<WindowID>> found;
        watcher.captureFilter(bundleID, [&](std::optional<CallWatcher::CallWindow> window) {
            found = window ? std::optional(window->window.id) : std::nullopt;
        });
        queue.runUntil([&] { return found.has_value(); });
        EXPECT_EQ(*found, expected) << bundleID;
    }
}

} // namespace
} // namespace tovrin
