#include "OrvelCore/Recording/RecordingNotifications.hpp"

#include <gtest/gtest.h>

#include "Support/FakeNotifier.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

struct NotificationsFixture {
    explicit NotificationsFixture(bool application = true)
        : notifications(notifier, queue, [application] { return application; }) {}
    ManualMainQueue queue;
    FakeNotifier notifier;
    RecordingNotifications notifications;
};

TEST(RecordingNotifications, aFirstLaunchLogsTheStatusThenAsksOnceOnTheMainQueue) {
    LogCapture log;
    NotificationsFixture f;
    f.notifier.status = Notifier::notDetermined;
    f.notifications.setUp();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"notifications: not asked yet"});
    EXPECT_EQ(f.notifier.authorizationRequests, 0);
    f.queue.runPending();
    EXPECT_EQ(f.notifier.authorizationRequests, 1);
    f.notifications.requestAuthorization();
    EXPECT_EQ(f.notifier.authorizationRequests, 1);
}

TEST(RecordingNotifications, statusTextsByValue) {
    const std::pair<int, std::string> cases[] = {
        {0, "not asked yet"},
        {1, "no notification server answers on the session bus; Tovrin says everything in the app too"},
        {2, "allowed"},
        {3, "allowed quietly"},
        {4, "allowed for now"},
        {7, "unknown (7)"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(RecordingNotifications::statusText(status), text);
}

TEST(RecordingNotifications, aPostBeforeAnyRequestAsksAndStillPosts) {
    NotificationsFixture f;
    f.notifications.post("Recording stopped", "The capture stopped.", RecordingNotifications::captureStopped);
    EXPECT_EQ(f.notifier.authorizationRequests, 1);
    EXPECT_TRUE(f.notifications.asked());
    ASSERT_EQ(f.notifier.posted().size(), 1u);
    EXPECT_EQ(f.notifier.posted()[0],
              (Notifier::Notification{"Recording stopped", "The capture stopped.", "capture-stopped"}));
    f.notifications.post("Again", "Body", RecordingNotifications::captureStopped);
    EXPECT_EQ(f.notifier.authorizationRequests, 1);
}

TEST(RecordingNotifications, aSecretInATextIsRedactedAsInTheLog) {
    NotificationsFixture f;
    f.notifications.post("Upload failed for tovrin_Zk3Jf8Wq2Lx9Vb4N",
                         "The server said: Authorization: Bearer sk9Qw2Lm7Xv4Tz8Rp1 password=Hx7Pq2Mz9",
                         RecordingNotifications::captureStopped);
    ASSERT_EQ(f.notifier.posted().size(), 1u);
    EXPECT_EQ(f.notifier.posted()[0].title, "Upload failed for tovrin_<redacted>");
    EXPECT_EQ(f.notifier.posted()[0].body, "The server said: Authorization: Bearer <redacted> password=<redacted>");
}

TEST(RecordingNotifications, refusalsAndFailuresAreLoggedOnly) {
    LogCapture log;
    NotificationsFixture f;
    f.notifier.grant = false;
    f.notifier.postFailure = "no notification service";
    f.notifications.post("Title", "Body", RecordingNotifications::recovered);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"notifications: not allowed; problems show in the pill only",
                                                     "warning: notifications: no notification service"}));
}

TEST(RecordingNotifications, aCommandLineRunPostsAndAsksNothing) {
    NotificationsFixture f(false);
    f.notifications.setUp();
    f.notifications.requestAuthorization();
    f.notifications.post("Title", "Body", RecordingNotifications::recovered);
    EXPECT_EQ(f.notifier.statusReads, 0);
    EXPECT_EQ(f.notifier.authorizationRequests, 0);
    EXPECT_TRUE(f.notifier.posted().empty());
}

} // namespace
} // namespace tovrin
