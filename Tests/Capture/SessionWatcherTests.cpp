#include <gtest/gtest.h>

#include "OrvelCore/Capture/SessionWatcher.hpp"
#include "Support/FakeSessionEvents.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Event = SessionWatcher::Event;

TEST(SessionWatcher, passesEachAnnouncementToTheHandlerOnTheMainQueue) {
    ManualMainQueue queue;
    FakeSessionEvents events;
    std::vector<Event> seen;
    SessionWatcher watcher(events, queue, [&](Event event) {
        EXPECT_TRUE(queue.isMainThread());
        seen.push_back(event);
    });
    events.emit(SessionEvents::Event::preparingForSleep);
    events.emit(SessionEvents::Event::locked);
    events.emit(SessionEvents::Event::screenSaverStarted);
    events.emit(SessionEvents::Event::deactivated);
    EXPECT_TRUE(seen.empty()); // nothing runs until the main queue turns
    queue.runPending();
    EXPECT_EQ(seen,
              (std::vector<Event>{Event::willSleep, Event::screenLocked, Event::screenSaver, Event::sessionResigned}));
}

TEST(SessionWatcher, dropsAnnouncementsThatArriveForAGoneWatcher) {
    ManualMainQueue queue;
    FakeSessionEvents events;
    int calls = 0;
    {
        SessionWatcher watcher(events, queue, [&](Event) { ++calls; });
        events.emit(SessionEvents::Event::locked);
    }
    EXPECT_EQ(events.subscriberCount(), 0u);
    queue.runPending();
    EXPECT_EQ(calls, 0);
}

TEST(SessionWatcher, readsTheLockFromTheSessionManager) {
    FakeSessionEvents events;
    EXPECT_FALSE(SessionWatcher::isScreenLocked(events)); // cannot say
    events.setLocked(true);
    EXPECT_TRUE(SessionWatcher::isScreenLocked(events));
    events.setLocked(false);
    EXPECT_FALSE(SessionWatcher::isScreenLocked(events));
}

} // namespace
} // namespace tovrin
